// SPDX-License-Identifier: GPL-3.0-or-later
// The tag reader on small audio files of every kind the library scans, with embedded pictures and
// lyrics. The first byte picks the file's extension, which picks TagLib's reader.
#include "fuzz_support.h"
#include "services/tag_reader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

TEMBRO_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    static const char* const extensions[] = {"mp3", "flac", "ogg", "opus", "m4a", "wav", "aiff", "wma"};
    const char* extension = extensions[fuzz_support::pick(data, size, 8)];
    const QString path = dir.filePath(QStringLiteral("input.") + QLatin1String(extension));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        __builtin_trap();
    file.write(fuzz_support::bytes(data, size));
    file.close();
    TagReader::read(path, true);
    TagReader::readLyrics(path);
    return 0;
}
