// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/tag_reader.h"

#include "services/discoverer_tags.h"

#include "platform/native_path.h"

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/asfpicture.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/synchronizedlyricsframe.h>
#include <taglib/tag.h>
#include <taglib/tfilestream.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads texts, numbers, pictures and lyrics from audio files through TagLib. Both public methods
// start with open, which turns away files that are not regular or have an oversized ID3v2 tag, and
// measures raw AAC streams itself. They then take values from TagLib's general tag and property
// map, and go to the format's own classes for pictures and timed lyrics. Tags, frames and picture
// objects belong to the TagLib file held in Opened, so it must stay alive while their pointers are
// in use; results are copied out before it goes.
QString text(const TagLib::String& s) {
    // TagLib has already decoded Latin-1, UTF-16 and UTF-8 frames; bytes that were not valid in their
    // declared encoding come out as replacement characters, never as a failure.
    return QString::fromStdString(s.to8Bit(true)).trimmed();
}

// Only the first value of a key counts; a missing key and a key without values both give an empty
// string.
QString firstProperty(const TagLib::PropertyMap& map, const char* key) {
    const auto it = map.find(key);
    if (it == map.end() || it->second.isEmpty())
        return {};
    return text(it->second.front());
}

/// "3", "3/12" and " 03 " all give 3; anything else gives 0.
int leadingNumber(const QString& value) {
    // At most six digits are taken, so toInt cannot overflow: "12345678" gives 123456. A leading
    // space would end the count at 0; the callers pass text that firstProperty has already
    // trimmed.
    qsizetype end = 0;
    while (end < value.size() && end < 6 && value[end].isDigit())
        ++end;
    return end == 0 ? 0 : value.left(end).toInt();
}

// A picture over the limit looks the same to callers as no picture, so those with a second source
// go on to it. The bytes are copied because the vector's memory belongs to TagLib.
QByteArray bytesOf(const TagLib::ByteVector& v) {
    if (v.size() > TagReader::maxPictureBytes)
        return {};
    return QByteArray(v.data(), qsizetype(v.size()));
}

// The first picture is kept until a front cover turns up, which ends the search. With back, front
// and artist pictures in that order, the back is chosen, then replaced by the front; without a
// front cover the back would stay.
QByteArray id3v2Picture(TagLib::ID3v2::Tag* tag) {
    if (!tag)
        return {};
    const TagLib::ID3v2::FrameList& frames = tag->frameListMap()["APIC"];
    TagLib::ID3v2::AttachedPictureFrame* chosen = nullptr;
    for (TagLib::ID3v2::Frame* frame : frames) {
        // A frame listed under this name need not be of the picture class, so others are passed
        // over.
        auto* picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame);
        if (!picture)
            continue;
        if (!chosen || picture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover) {
            chosen = picture;
            if (picture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover)
                break;
        }
    }
    return chosen ? bytesOf(chosen->picture()) : QByteArray();
}

// Chooses as id3v2Picture does. It also serves Ogg Vorbis and Opus, whose comments carry pictures
// in the FLAC form.
QByteArray flacPicture(const TagLib::List<TagLib::FLAC::Picture*>& pictures) {
    TagLib::FLAC::Picture* chosen = nullptr;
    for (TagLib::FLAC::Picture* picture : pictures) {
        if (!chosen || picture->type() == TagLib::FLAC::Picture::FrontCover) {
            chosen = picture;
            if (picture->type() == TagLib::FLAC::Picture::FrontCover)
                break;
        }
    }
    return chosen ? bytesOf(chosen->data()) : QByteArray();
}

QByteArray apePicture(TagLib::APE::Tag* tag) {
    if (!tag)
        return {};
    const auto& items = tag->itemListMap();
    // The front cover is looked for first. TagLib keeps APE item names in upper case, so the keys
    // must be written that way.
    for (const char* key : {"COVER ART (FRONT)", "COVER ART (OTHER)"}) {
        const auto it = items.find(key);
        if (it == items.end())
            continue;
        // The value is a file name, a NUL, then the picture.
        const TagLib::ByteVector data = it->second.binaryData();
        // With "a.jpg" before the NUL, nul is 5 and the picture starts at byte 6. An item without
        // a NUL is skipped and the next key tried.
        const int nul = data.find('\0');
        if (nul >= 0)
            return bytesOf(data.mid(unsigned(nul) + 1));
    }
    return {};
}

QByteArray pictureOf(TagLib::File* file) {
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file)) {
        QByteArray picture = id3v2Picture(mpeg->hasID3v2Tag() ? mpeg->ID3v2Tag() : nullptr);
        if (picture.isEmpty() && mpeg->hasAPETag())
            picture = apePicture(mpeg->APETag());
        return picture;
    }
    if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(file)) {
        QByteArray picture = flacPicture(flac->pictureList());
        if (picture.isEmpty() && flac->hasXiphComment())
            picture = flacPicture(flac->xiphComment()->pictureList());
        return picture;
    }
    if (auto* vorbis = dynamic_cast<TagLib::Ogg::Vorbis::File*>(file))
        return vorbis->tag() ? flacPicture(vorbis->tag()->pictureList()) : QByteArray();
    if (auto* opus = dynamic_cast<TagLib::Ogg::Opus::File*>(file))
        return opus->tag() ? flacPicture(opus->tag()->pictureList()) : QByteArray();
    if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file)) {
        if (!mp4->tag() || !mp4->tag()->contains("covr"))
            return {};
        const TagLib::MP4::CoverArtList covers = mp4->tag()->item("covr").toCoverArtList();
        return covers.isEmpty() ? QByteArray() : bytesOf(covers.front().data());
    }
    if (auto* asf = dynamic_cast<TagLib::ASF::File*>(file)) {
        if (!asf->tag())
            return {};
        const TagLib::ASF::AttributeList pictures = asf->tag()->attribute("WM/Picture");
        // Only the chosen picture is copied out of TagLib.
        std::optional<TagLib::ASF::Picture> chosen;
        for (const TagLib::ASF::Attribute& attribute : pictures) {
            TagLib::ASF::Picture picture = attribute.toPicture();
            if (!picture.isValid())
                continue;
            const bool front = picture.type() == TagLib::ASF::Picture::FrontCover;
            if (!chosen || front)
                chosen = std::move(picture);
            if (front)
                break;
        }
        return chosen ? bytesOf(chosen->picture()) : QByteArray();
    }
    if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(file))
        return wav->hasID3v2Tag() ? id3v2Picture(wav->ID3v2Tag()) : QByteArray();
    if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*>(file))
        return aiff->hasID3v2Tag() ? id3v2Picture(aiff->tag()) : QByteArray();
    return {};
}

// Null for the other formats, for which readLyrics then gives no timed lines. The tag stays owned
// by the file.
TagLib::ID3v2::Tag* id3v2TagOf(TagLib::File* file) {
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file))
        return mpeg->hasID3v2Tag() ? mpeg->ID3v2Tag() : nullptr;
    if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(file))
        return wav->hasID3v2Tag() ? wav->ID3v2Tag() : nullptr;
    if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*>(file))
        return aiff->hasID3v2Tag() ? aiff->tag() : nullptr;
    return nullptr;
}

/// The size an ID3v2 tag at the start of the file claims, header included; 0 when there is none.
int64_t leadingId3v2Size(int fd) {
    unsigned char header[10];
    if (::pread(fd, header, sizeof header, 0) != ssize_t(sizeof header) || header[0] != 'I' ||
        header[1] != 'D' || header[2] != '3')
        return 0;
    // Each size byte carries seven bits. Bytes 0, 0, 2, 1 give 2 * 128 + 1 = 257, and 267 with the
    // ten header bytes. Four such bytes stay below 2^28, so nothing overflows.
    const int64_t body = (int64_t(header[6] & 0x7f) << 21) | (int64_t(header[7] & 0x7f) << 14) |
                         (int64_t(header[8] & 0x7f) << 7) | int64_t(header[9] & 0x7f);
    return body + 10;
}

/// The size of the comment packet (the second packet: Vorbis comments, OpusTags) of an Ogg file,
/// summed from the page headers alone, stopping once it passes @p cap; 0 when the file is not Ogg.
/// TagLib would assemble the whole packet in memory several times over.
int64_t oggCommentSize(int fd, int64_t cap) {
    int64_t at = 0;
    int packet = 0;
    int64_t size = 0;
    uint32_t serial = 0;
    for (bool first = true;; first = false) {
        unsigned char h[27 + 255];
        if (::pread(fd, h, 27, at) != 27 || std::memcmp(h, "OggS", 4) != 0)
            return size;
        const uint32_t pageSerial =
            uint32_t(h[14]) | uint32_t(h[15]) << 8 | uint32_t(h[16]) << 16 | uint32_t(h[17]) << 24;
        const int segments = h[26];
        if (::pread(fd, h + 27, size_t(segments), at + 27) != ssize_t(segments))
            return size;
        if (first)
            serial = pageSerial;
        int64_t body = 0;
        for (int i = 0; i < segments; ++i) {
            const int lacing = h[27 + i];
            body += lacing;
            if (pageSerial != serial)
                continue; // another stream's page
            if (packet == 1)
                size += lacing;
            if (lacing < 255 && ++packet > 1)
                return size;
            if (size > cap)
                return size;
        }
        at += 27 + segments + body;
    }
}

/// The length of a raw AAC stream (ADTS frames, as ".aac" files hold): TagLib reads their ID3 tags but
/// not their audio. Each frame header gives its length and sample rate; a frame holds 1024 samples.
int64_t adtsDurationMs(int fd, int64_t start, int64_t fileSize) {
    // Ordered by the rate index of the frame header. The field can hold 0 to 15 but the table ends
    // at 12, so higher values stop the walk.
    static const int rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                22050, 16000, 12000, 11025, 8000,  7350};
    int64_t at = start;
    int64_t samples = 0;
    int rate = 0;
    // A bound on the walk: a day of audio at 48 kHz.
    for (int frames = 0; frames < 4'000'000 && at + 7 <= fileSize; ++frames) {
        // These seven bytes hold all the fields used below. The walk stops at the first place that
        // lacks the frame marker, so a tag after the audio adds nothing to the length.
        unsigned char h[7];
        if (::pread(fd, h, sizeof h, at) != ssize_t(sizeof h) || h[0] != 0xff || (h[1] & 0xf6) != 0xf0)
            break;
        const int rateIndex = (h[2] >> 2) & 0x0f;
        // Thirteen bits spread over three bytes, header included: low bits 0, then 32 and 96, give
        // 256 + 3 = 259. A length below 7 could not hold its own header, and 0 would keep the walk
        // on the same spot.
        const int length = ((h[3] & 0x03) << 11) | (h[4] << 3) | (h[5] >> 5);
        if (rateIndex >= int(std::size(rates)) || length < 7)
            break;
        rate = rates[rateIndex];
        // The low two bits are the number of blocks less one: 0 means 1024 samples, 3 means 4096.
        samples += 1024 * ((h[6] & 0x03) + 1);
        at += length;
    }
    // The rate of the last frame is applied to the whole sum: 100 frames of 1024 samples at 44100
    // Hz give 2321 ms. A rate of 0 means that no frame was found, and avoids a division by zero.
    return rate > 0 ? samples * 1000 / rate : 0;
}

/// The file as TagLib reads it, with two bounds on what it may take into memory. A single block
/// larger than TagReader::maxTagBytes (a huge picture, frame, atom or chunk) is stepped over unread,
/// so its bytes are never held: TagLib sees a short read, as at the end of a file, and goes on after
/// it. And the reads of one file add up to at most TagReader::maxReadBytes: Ogg comments come in pages
/// of 64 kB, so a huge picture there only shows in the sum; past it nothing more is read and the file
/// counts as unreadable.
class BoundedStream : public TagLib::FileStream {
public:
    using TagLib::FileStream::FileStream;

    TagLib::ByteVector readBlock(unsigned long length) override {
        if (_overBudget)
            return {};
        if (length > static_cast<unsigned long>(TagReader::maxTagBytes)) {
            const long left = std::max(0L, this->length() - tell());
            if (length >= static_cast<unsigned long>(left))
                seek(0, End);
            else
                seek(long(length), Current);
            return {};
        }
        if (_read + int64_t(length) > TagReader::maxReadBytes) {
            _overBudget = true;
            seek(0, End);
            return {};
        }
        TagLib::ByteVector block = TagLib::FileStream::readBlock(length);
        _read += int64_t(block.size());
        return block;
    }

    int64_t bytesRead() const { return _read; }
    bool overBudget() const { return _overBudget; }

private:
    int64_t _read = 0;
    bool _overBudget = false;
};

struct Opened {
    /// Declared before the reference: TagLib's file reads the stream until it goes.
    std::unique_ptr<BoundedStream> stream;
    TagLib::FileRef ref;
    int64_t adtsMs = -1; ///< the length of a raw AAC stream, which TagLib does not know
};

thread_local int64_t readOnThisThread = 0;

/// Opens @p path for TagLib, or none when it is not a regular file (TagLib would otherwise try to read
/// a directory or a device named like an audio file) or when its leading ID3v2 tag or its Ogg comments
/// take more than TagReader::maxTagBytes: TagLib would hold the whole tag, and its texts several times
/// over, in memory.
std::optional<Opened> open(const QString& path, bool withProperties, bool* taglibFailed = nullptr) {
    readOnThisThread = 0;
    const QByteArray native = native_path::encode(path);
    if (native.isEmpty())
        return std::nullopt;
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const int64_t id3Size = regular ? leadingId3v2Size(fd) : 0;
    const int64_t oggComments = regular ? oggCommentSize(fd, TagReader::maxTagBytes) : 0;
    const bool rawAac = regular && path.endsWith(QLatin1String(".aac"), Qt::CaseInsensitive);
    const int64_t adtsMs = rawAac && withProperties ? adtsDurationMs(fd, id3Size, st.st_size) : -1;
    ::close(fd);
    if (!regular || id3Size > TagReader::maxTagBytes || oggComments > TagReader::maxTagBytes)
        return std::nullopt;
    Opened opened;
    opened.stream = std::make_unique<BoundedStream>(native.constData(), true);
    if (!opened.stream->isOpen())
        return std::nullopt;
    if (rawAac) {
        // TagLib does not know the ".aac" name; its MPEG reader finds the ID3 and APE tags there.
        opened.ref = TagLib::FileRef(
            new TagLib::MPEG::File(opened.stream.get(), TagLib::ID3v2::FrameFactory::instance(), false));
        opened.adtsMs = adtsMs;
    } else {
        // The stream keeps the file's name, so the type is still told by the name's extension.
        opened.ref = TagLib::FileRef(opened.stream.get(), withProperties, TagLib::AudioProperties::Average);
    }
    readOnThisThread = opened.stream->bytesRead();
    if (opened.stream->overBudget())
        return std::nullopt;
    if (opened.ref.isNull() || !opened.ref.file()->isValid()) {
        // Within every bound, and still TagLib made nothing of it.
        if (taglibFailed)
            *taglibFailed = true;
        return std::nullopt;
    }
    return opened;
}

} // namespace

int64_t TagReader::lastBytesRead() {
    return readOnThisThread;
}

std::optional<AudioTags> TagReader::read(const QString& path, bool withPicture) {
    ++_reads;
    bool taglibFailed = false;
    std::optional<Opened> opened = open(path, true, &taglibFailed);
    if (!opened)
        return taglibFailed ? discoverer_tags::read(path, withPicture) : std::nullopt;
    TagLib::FileRef* ref = &opened->ref;
    AudioTags tags;
    if (TagLib::Tag* tag = ref->tag()) {
        tags.title = text(tag->title());
        tags.artist = text(tag->artist());
        tags.album = text(tag->album());
        tags.track = int(std::min(tag->track(), 9999u));
        tags.year = int(std::min(tag->year(), 9999u));
    }
    const TagLib::PropertyMap properties = ref->file()->properties();
    if (tags.artist.isEmpty())
        tags.artist = firstProperty(properties, "ALBUMARTIST");
    tags.disc = leadingNumber(firstProperty(properties, "DISCNUMBER"));
    if (tags.track == 0)
        tags.track = leadingNumber(firstProperty(properties, "TRACKNUMBER"));
    if (opened->adtsMs >= 0)
        tags.durationMs = opened->adtsMs;
    else if (const TagLib::AudioProperties* audio = ref->audioProperties())
        tags.durationMs = std::max(0, audio->lengthInMilliseconds());
    if (withPicture)
        tags.picture = pictureOf(ref->file());
    readOnThisThread = opened->stream->bytesRead();
    if (opened->stream->overBudget())
        return std::nullopt;
    // TagLib read the container but found no length, or an MP4 without any of the usual atoms (the way
    // GStreamer's own muxer may write them): what the discoverer finds fills the gaps.
    const bool mp4 = path.endsWith(QLatin1String(".m4a"), Qt::CaseInsensitive) ||
                     path.endsWith(QLatin1String(".mp4"), Qt::CaseInsensitive);
    const bool noTexts = tags.title.isEmpty() && tags.artist.isEmpty() && tags.album.isEmpty();
    if (tags.durationMs == 0 || (mp4 && noTexts)) {
        if (std::optional<AudioTags> found =
                discoverer_tags::read(path, withPicture && tags.picture.isEmpty())) {
            const auto fill = [](QString& mine, const QString& theirs) {
                if (mine.isEmpty())
                    mine = theirs;
            };
            fill(tags.title, found->title);
            fill(tags.artist, found->artist);
            fill(tags.album, found->album);
            if (tags.track == 0)
                tags.track = found->track;
            if (tags.disc == 0)
                tags.disc = found->disc;
            if (tags.year == 0)
                tags.year = found->year;
            if (tags.durationMs == 0)
                tags.durationMs = found->durationMs;
            if (tags.picture.isEmpty())
                tags.picture = std::move(found->picture);
        }
    }
    return tags;
}

// A file that cannot be opened gives the same empty result as one without lyrics. Audio properties
// are not asked for, which spares working out a length nobody uses here.
TaggedLyrics TagReader::readLyrics(const QString& path) {
    TaggedLyrics lyrics;
    std::optional<Opened> opened = open(path, false);
    if (!opened)
        return lyrics;
    TagLib::FileRef* ref = &opened->ref;
    const TagLib::PropertyMap properties = ref->file()->properties();
    const auto it = properties.find("LYRICS");
    if (it != properties.end() && !it->second.isEmpty())
        lyrics.text = QString::fromStdString(it->second.front().to8Bit(true)).trimmed();

    if (TagLib::ID3v2::Tag* tag = id3v2TagOf(ref->file())) {
        // The first frame that yields lines wins, so the lines of several frames are not mixed. A
        // frame in another time format, or without lines, lets the next one have its turn.
        for (TagLib::ID3v2::Frame* frame : tag->frameListMap()["SYLT"]) {
            auto* synced = dynamic_cast<TagLib::ID3v2::SynchronizedLyricsFrame*>(frame);
            // MPEG frame numbers would need the frame rate; files in the wild use milliseconds.
            if (!synced ||
                synced->timestampFormat() != TagLib::ID3v2::SynchronizedLyricsFrame::AbsoluteMilliseconds)
                continue;
            for (const auto& line : synced->synchedText())
                lyrics.synced.append({int64_t(line.time), text(line.text)});
            if (!lyrics.synced.isEmpty())
                break;
        }
        // Stable, so lines with the same time keep their order in the frame: 1000 "a", 500 "b",
        // 1000 "c" become b, a, c.
        std::stable_sort(
            lyrics.synced.begin(), lyrics.synced.end(),
            [](const TaggedLyricLine& a, const TaggedLyricLine& b) { return a.timeMs < b.timeMs; });
    }
    return lyrics;
}
