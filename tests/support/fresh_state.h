// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/platform.h"
#include "platform/preferences_store.h"

#include <memory>
#include <utility>

namespace test_util {

/// Puts back the process-wide services whose state outlives a test (language, theme, effects,
/// visualizer, listening statistics, playlists, snack bar) to their first-run state.
void resetServices();

/// A first run: @p store (a fresh in-memory store unless given) becomes the preferences store of the
/// Platform registry and every process-wide service is reset. Answers the store, which the registry owns.
template <typename Store = MemoryPreferencesStore>
Store& freshState(std::unique_ptr<Store> store = std::make_unique<Store>()) {
    Store& installed = *store;
    Platform::instance().preferencesImpl = std::move(store);
    resetServices();
    return installed;
}

} // namespace test_util
