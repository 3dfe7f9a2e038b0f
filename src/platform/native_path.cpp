// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/native_path.h"

#include <QFile>

namespace native_path {

namespace {

// Converts file names between raw bytes and QString without losing a byte. decode tries the cheap
// ways first and falls back to decodeEscaping, which keeps each byte outside a valid UTF-8
// sequence as a lone low surrogate. encode recognises those surrogates and restores the bytes;
// fileUri and arguments build on these two.
constexpr char16_t kEscapeBase = 0xDC00; // byte b (0x80..0xFF) is kept as U+DC00 + b

bool isContinuation(uchar b) {
    return (b & 0xC0) == 0x80;
}

/// Length of the valid UTF-8 sequence starting at @p i (strict: no overlong forms, no surrogates, nothing
/// above U+10FFFF), or 0 when the byte there does not start one.
int validSequenceLength(const uchar* s, qsizetype n, qsizetype i, char32_t& cp) {
    const uchar b0 = s[i];
    int len;
    uchar lo = 0x80, hi = 0xBF; // allowed range of the second byte
    // C0 and C1 are excluded because they could only begin overlong forms.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
        // E0 80 80 would be an overlong U+0000, and ED A0 80 would be the surrogate U+D800; the
        // narrowed second byte rules out both.
        if (b0 == 0xE0)
            lo = 0xA0;
        if (b0 == 0xED)
            hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
        // The same narrowing rejects overlong forms after F0 and, after F4, values from U+110000
        // up (F4 90 80 80).
        if (b0 == 0xF0)
            lo = 0x90;
        if (b0 == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    // Must come before the continuation bytes are read, since a sequence can be cut off at the end
    // of the input.
    if (i + len > n)
        return 0;
    if (s[i + 1] < lo || s[i + 1] > hi)
        return 0;
    for (int k = 1; k < len; ++k) {
        if (!isContinuation(s[i + k]))
            return 0;
        // Each step adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    return len;
}

QString decodeEscaping(QByteArrayView bytes) {
    const auto* s = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype n = bytes.size();
    QString out;
    out.reserve(n);
    for (qsizetype i = 0; i < n;) {
        if (s[i] < 0x80) {
            out.append(QChar(s[i]));
            ++i;
            continue;
        }
        char32_t cp = 0;
        const int len = validSequenceLength(s, n, i, cp);
        if (len == 0) {
            // Only one byte is escaped and the scan resumes at the next, so E2 82 41 becomes
            // U+DCE2, U+DC82, "A".
            out.append(QChar(char16_t(kEscapeBase + s[i])));
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            out.append(QChar(QChar::highSurrogate(cp)));
            out.append(QChar(QChar::lowSurrogate(cp)));
        } else {
            out.append(QChar(char16_t(cp)));
        }
        i += len;
    }
    return out;
}

bool isEscapedByte(char16_t u) {
    return u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xFF;
}

} // namespace

QString decode(QByteArrayView bytes) {
    bool ascii = true;
    for (const char c : bytes) {
        if (uchar(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return QString::fromLatin1(bytes);
    // Qt's decoder replaces bad bytes and may drop a leading byte-order mark: keep its answer only when
    // it gives back exactly the same bytes.
    QString text = QFile::decodeName(bytes.toByteArray());
    if (text.toUtf8() == bytes)
        return text;
    return decodeEscaping(bytes);
}

QByteArray encode(const QString& path) {
    const char16_t* u = reinterpret_cast<const char16_t*>(path.utf16());
    const qsizetype n = path.size();
    bool escaped = false;
    for (qsizetype i = 0; i < n; ++i) {
        // Proper pairs are skipped whole because their low half can look like an escape: U+1F480
        // is D83D DC80.
        if (QChar::isHighSurrogate(u[i]) && i + 1 < n && QChar::isLowSurrogate(u[i + 1])) {
            ++i;
        } else if (isEscapedByte(u[i])) {
            escaped = true;
            break;
        }
    }
    if (!escaped)
        return QFile::encodeName(path);
    QByteArray out;
    // One UTF-16 unit needs at most three UTF-8 bytes; a pair needs four for two units.
    out.reserve(n * 3);
    for (qsizetype i = 0; i < n; ++i) {
        if (QChar::isHighSurrogate(u[i]) && i + 1 < n && QChar::isLowSurrogate(u[i + 1])) {
            out.append(QString(reinterpret_cast<const QChar*>(u + i), 2).toUtf8());
            ++i;
        } else if (isEscapedByte(u[i])) {
            // U+DCE9 gives back the byte E9.
            out.append(char(u[i] - kEscapeBase));
        } else {
            out.append(QString(QChar(u[i])).toUtf8());
        }
    }
    return out;
}

QByteArray fileUri(const QString& path) {
    // Slashes stay as separators, while a space becomes %20 and a raw byte E9 becomes %E9.
    return QByteArrayLiteral("file://") + encode(path).toPercentEncoding("/");
}

QStringList arguments(int argc, char** argv) {
    QStringList out;
    // Starts at 1 to skip the program's name; with no further arguments the list is empty.
    for (int i = 1; i < argc; ++i)
        out << decode(QByteArrayView(argv[i]));
    return out;
}

} // namespace native_path
