// SPDX-License-Identifier: GPL-3.0-or-later
// Station lists from the radio directory's mirrors.
#include "fuzz_support.h"
#include "services/radio_service.h"

TEMBRO_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        RadioService::parseStationList(QString::fromUtf8(fuzz_support::bytes(data, size)));
    } catch (const FormatException&) {
        // Not JSON: the mirror is skipped.
    }
    return 0;
}
