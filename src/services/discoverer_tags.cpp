// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/discoverer_tags.h"

#include "platform/native_path.h"

#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>

#include <sys/stat.h>

#include <algorithm>

namespace {

// Reads a file's tags, duration and, if asked, its picture by running GStreamer's discoverer and
// blocking until it ends or times out. read() first turns away files that are not worth a
// pipeline, then copies what it needs out of the discoverer's tag list through the small helpers.
// These give an empty value for a missing tag, so a file without tags but with an audio stream
// still yields a result.
constexpr off_t minBytes = 1024;

// GStreamer hands over a newly allocated string, which is freed here once the trimmed copy is
// made.
QString tagText(const GstTagList* tags, const char* name) {
    gchar* value = nullptr;
    if (!tags || !gst_tag_list_get_string(tags, name, &value) || !value)
        return QString();
    const QString text = QString::fromUtf8(value).trimmed();
    g_free(value);
    return text;
}

// Gives 0 for a missing number and caps the rest, so 12000 becomes 9999 and the unsigned value
// always fits an int.
int tagNumber(const GstTagList* tags, const char* name) {
    guint value = 0;
    if (!tags || !gst_tag_list_get_uint(tags, name, &value))
        return 0;
    return int(std::min<guint>(value, 9999));
}

// Prefers the full image and falls back to the preview. The bytes are copied before the buffer is
// unmapped and the sample released, so the result outlives both. A picture over the size limit
// gives an empty array and is not cut short.
QByteArray tagPicture(const GstTagList* tags) {
    GstSample* sample = nullptr;
    if (!tags || (!gst_tag_list_get_sample(tags, GST_TAG_IMAGE, &sample) &&
                  !gst_tag_list_get_sample(tags, GST_TAG_PREVIEW_IMAGE, &sample)))
        return {};
    QByteArray bytes;
    if (GstBuffer* buffer = gst_sample_get_buffer(sample)) {
        GstMapInfo map;
        if (gst_buffer_get_size(buffer) <= gsize(TagReader::maxPictureBytes) &&
            gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            bytes = QByteArray(reinterpret_cast<const char*>(map.data), qsizetype(map.size));
            gst_buffer_unmap(buffer, &map);
        }
    }
    gst_sample_unref(sample);
    return bytes;
}

} // namespace

std::optional<AudioTags> discoverer_tags::read(const QString& path, bool withPicture, int timeoutMs) {
    if (!gst_is_initialized())
        return std::nullopt;
    // Too small to hold a second of sound: not worth a pipeline (empty placeholders, broken copies).
    struct stat st {};
    const QByteArray native = native_path::encode(path);
    if (native.isEmpty() || ::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size < minBytes)
        return std::nullopt;
    const QByteArray uri = native_path::fileUri(path);
    if (uri.isEmpty())
        return std::nullopt;
    GError* error = nullptr;
    GstDiscoverer* discoverer = gst_discoverer_new(GstClockTime(timeoutMs) * GST_MSECOND, &error);
    if (!discoverer) {
        g_clear_error(&error);
        return std::nullopt;
    }
    GstDiscovererInfo* info = gst_discoverer_discover_uri(discoverer, uri.constData(), &error);
    g_clear_error(&error);
    std::optional<AudioTags> out;
    if (info && gst_discoverer_info_get_result(info) == GST_DISCOVERER_OK) {
        // Fetched only to learn whether there is sound at all: a file without an audio stream
        // gives no tags, even if it carries some.
        GList* audio = gst_discoverer_info_get_audio_streams(info);
        if (audio) {
            AudioTags tags;
            // The list belongs to info, so info may be released only after all values are copied
            // out.
            const GstTagList* list = gst_discoverer_info_get_tags(info);
            tags.title = tagText(list, GST_TAG_TITLE);
            tags.artist = tagText(list, GST_TAG_ARTIST);
            if (tags.artist.isEmpty())
                tags.artist = tagText(list, GST_TAG_ALBUM_ARTIST);
            tags.album = tagText(list, GST_TAG_ALBUM);
            tags.track = tagNumber(list, GST_TAG_TRACK_NUMBER);
            tags.disc = tagNumber(list, GST_TAG_ALBUM_VOLUME_NUMBER);
            GstDateTime* date = nullptr;
            if (list && gst_tag_list_get_date_time(list, GST_TAG_DATE_TIME, &date) && date) {
                tags.year = std::clamp(gst_date_time_get_year(date), 0, 9999);
                gst_date_time_unref(date);
            }
            const GstClockTime duration = gst_discoverer_info_get_duration(info);
            // An unknown duration leaves the field at its default. Otherwise nanoseconds become
            // whole milliseconds: 3,500,000,000 gives 3500.
            if (GST_CLOCK_TIME_IS_VALID(duration))
                tags.durationMs = int64_t(duration / GST_MSECOND);
            if (withPicture)
                tags.picture = tagPicture(list);
            out = std::move(tags);
            gst_discoverer_stream_info_list_free(audio);
        }
    }
    if (info)
        gst_discoverer_info_unref(info);
    g_object_unref(discoverer);
    return out;
}
