// SPDX-License-Identifier: GPL-3.0-or-later
#include "models/album.h"
#include "models/playlist.h"
#include "models/song.h"

#include <gtest/gtest.h>

TEST(Song, placeholder) { EXPECT_EQ(Song::fromMap(OrderedJson::object()).title, QStringLiteral("Unknown Title")); }
