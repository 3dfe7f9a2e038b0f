// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>

/// 32-bit FNV-1a over the UTF-16 code units of @p text, each unit taken whole.
/// Deterministic on every run and machine, so ids derived from it can be stored.
inline uint32_t textHash32(const QString& text) {
    uint32_t h = 2166136261u;
    for (const QChar c : text) {
        h ^= c.unicode();
        h *= 16777619u;
    }
    return h;
}
