// SPDX-License-Identifier: GPL-3.0-or-later
// "settings.json" in the config folder, read at start-up and by every reload.
#include "fuzz_support.h"
#include "platform/app_settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// Writes each input as settings.json into one temporary folder that an environment variable names
// for the whole process, then reloads the settings singleton and reads each default name both as a
// value and as a list, so an entry of the wrong type meets both readers.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz_support::initApplication(argc, argv);
    static QTemporaryDir config;
    qputenv("TEMBRO_CONFIG_DIR", QFile::encodeName(config.path()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QFile file(QDir(qEnvironmentVariable("TEMBRO_CONFIG_DIR")).filePath(QStringLiteral("settings.json")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        __builtin_trap();
    file.write(fuzz_support::bytes(data, size));
    // Closing flushes buffered bytes to disk, so the reload below can read the whole input.
    file.close();
    AppSettings& settings = AppSettings::instance();
    settings.reload();
    for (const auto& [name, fallback] : AppSettings::defaults()) {
        settings.value(name);
        settings.list(name);
    }
    AppSettings::dataDir();
    return 0;
}
