// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "services/tag_reader.h"

#include <QString>

#include <optional>

/// The tags GStreamer's discoverer finds in a file: the reader of last resort for files whose tags
/// TagLib cannot read (a container it does not know under an audio file's name, or an MP4 laid out as
/// GStreamer's own writer lays it out). Safe to call from any thread once GStreamer is initialised;
/// none when it is not, or when the file cannot be discovered within @p timeoutMs.
namespace discoverer_tags {

std::optional<AudioTags> read(const QString& path, bool withPicture = true, int timeoutMs = 5000);

} // namespace discoverer_tags
