// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shared by the libFuzzer targets: a core application (some parsers log, read settings or use Qt's
// text codecs, which expect one) and the input as Qt types.
#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace fuzz_support {

/// Creates the application object once per process; call from LLVMFuzzerInitialize.
inline void initApplication(int* argc, char*** argv) {
    qputenv("TEMBRO_QUIET_LOG", "1");
    static QCoreApplication app(*argc, *argv);
}

/// The input bytes, copied (libFuzzer's buffer is only valid during one call).
inline QByteArray bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

/// The first byte picks a variant (a format, a file extension); the rest is the content.
inline int pick(const uint8_t*& data, size_t& size, int variants) {
    if (size == 0)
        return 0;
    const int chosen = data[0] % variants;
    ++data;
    --size;
    return chosen;
}

} // namespace fuzz_support

#define TEMBRO_FUZZ_INIT                                                                                     \
    extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {                                           \
        fuzz_support::initApplication(argc, argv);                                                           \
        return 0;                                                                                            \
    }
