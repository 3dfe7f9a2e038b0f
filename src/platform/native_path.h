// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

/// File names on Linux are bytes, not text. Qt turns bytes that are not valid UTF-8 into U+FFFD, so a
/// QString made by QFile::decodeName can name a different file (or none) once it is encoded again.
/// These helpers keep every byte: a byte that is not part of a valid UTF-8 sequence becomes the lone
/// surrogate U+DC80..U+DCFF (the escape Python uses for the same problem) and turns back into the same
/// byte. Valid UTF-8 never decodes to a lone surrogate, so the two kinds of names cannot collide.
/// Use them wherever a path leaves or enters the program through the operating system.
namespace native_path {

/// The text of a file name or path as the system gives it.
QString decode(QByteArrayView bytes);

/// The bytes to hand to the system for @p path; the inverse of decode.
QByteArray encode(const QString& path);

/// A "file://" URI for an absolute @p path, percent-encoding the exact bytes (GStreamer and GLib decode
/// it back to the same bytes).
QByteArray fileUri(const QString& path);

/// The command-line arguments after the program's name, each decoded like a file name, so that a file
/// named there is found whatever bytes its name holds.
QStringList arguments(int argc, char** argv);

} // namespace native_path
