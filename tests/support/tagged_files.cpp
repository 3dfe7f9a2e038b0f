// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/tagged_files.h"

#include "platform/native_path.h"
#include "support/audio_files.h"

#include <QBuffer>
#include <QFileInfo>

#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

#include <stdexcept>

namespace tagged_files {

namespace {

// Makes small audio files for tests by encoding a tone to disk and then reopening that file with
// TagLib to write the tags, so the tone has to come first. MP3 and raw AAC take a branch that
// writes an ID3v2 tag directly; other extensions go through FileRef, and both branches share one
// helper for title, artist, album and track. Tagging that fails throws runtime_error. Two further
// functions build bytes in memory instead: an encoded picture, which can serve as a cover, and a
// raw ID3v2 tag.
TagLib::String str(const QString& s) {
    return TagLib::String(s.toUtf8().constData(), TagLib::String::UTF8);
}

// The explicit length keeps zero bytes inside image data; a terminated string would end at the
// first one.
TagLib::ByteVector vec(const QByteArray& b) {
    return TagLib::ByteVector(b.constData(), unsigned(b.size()));
}

// Empty strings and a track of 0 or less are skipped, so the tag keeps what it already had there.
void setCommon(TagLib::Tag* tag, const Tags& tags) {
    if (!tags.title.isEmpty())
        tag->setTitle(str(tags.title));
    if (!tags.artist.isEmpty())
        tag->setArtist(str(tags.artist));
    if (!tags.album.isEmpty())
        tag->setAlbum(str(tags.album));
    if (tags.track > 0)
        tag->setTrack(unsigned(tags.track));
}

// The caller must hand the result to addPicture, which takes ownership. The MIME type is fixed, so
// the bytes have to be JPEG.
TagLib::FLAC::Picture* flacPicture(const QByteArray& bytes) {
    auto* picture = new TagLib::FLAC::Picture;
    picture->setType(TagLib::FLAC::Picture::FrontCover);
    picture->setMimeType("image/jpeg");
    picture->setData(vec(bytes));
    return picture;
}

} // namespace

void make(const QString& path, const Tags& tags) {
    const QString ext = QFileInfo(path).suffix().toLower();
    // MP3 files in the wild carry a Xing header that gives the length of a VBR stream; the encoder
    // alone leaves it out, and the length would be guessed from the first frame's bit rate.
    test_audio::makeTone(path, ext == QLatin1String("mp3") ? QStringLiteral("lamemp3enc ! xingmux")
                                                           : test_audio::encoderFor(ext));
    const QByteArray native = native_path::encode(path);

    if (ext == QLatin1String("aac") || ext == QLatin1String("mp3")) {
        // TagLib does not know raw AAC by name, but writes the ID3 tag such files carry at their start.
        TagLib::MPEG::File file(native.constData(), false);
        // Passing true creates the tag when the new file has none, so the pointer is not null.
        TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
        setCommon(tag, tags);
        if (!tags.albumArtist.isEmpty()) {
            auto* frame = new TagLib::ID3v2::TextIdentificationFrame("TPE2", TagLib::String::UTF8);
            frame->setText(str(tags.albumArtist));
            // The tag owns the frame from here on and deletes it.
            tag->addFrame(frame);
        }
        if (!tags.picture.isEmpty()) {
            auto* frame = new TagLib::ID3v2::AttachedPictureFrame;
            frame->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
            frame->setMimeType("image/jpeg");
            frame->setPicture(vec(tags.picture));
            tag->addFrame(frame);
        }
        if (!file.save(TagLib::MPEG::File::ID3v2))
            throw std::runtime_error("tagged_files: could not tag " + path.toStdString());
        return;
    }

    TagLib::FileRef ref(native.constData());
    if (ref.isNull())
        throw std::runtime_error("tagged_files: TagLib cannot open " + path.toStdString());
    setCommon(ref.tag(), tags);
    // The basic Tag interface has no album artist or disc. setProperties replaces the whole set,
    // so the current map, with the values from setCommon, is read first and only these keys
    // change.
    if (!tags.albumArtist.isEmpty() || tags.disc > 0) {
        TagLib::PropertyMap map = ref.file()->properties();
        if (!tags.albumArtist.isEmpty())
            map.replace("ALBUMARTIST", TagLib::StringList(str(tags.albumArtist)));
        if (tags.disc > 0)
            map.replace("DISCNUMBER", TagLib::StringList(TagLib::String::number(tags.disc)));
        ref.file()->setProperties(map);
    }
    // The type FileRef opened decides how the cover is stored; a type outside these three gets
    // none, without an error.
    if (!tags.picture.isEmpty()) {
        if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(ref.file()))
            flac->addPicture(flacPicture(tags.picture));
        else if (auto* vorbis = dynamic_cast<TagLib::Ogg::Vorbis::File*>(ref.file()))
            vorbis->tag()->addPicture(flacPicture(tags.picture));
        else if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(ref.file()))
            mp4->tag()->setItem("covr", TagLib::MP4::CoverArtList().append(TagLib::MP4::CoverArt(
                                            TagLib::MP4::CoverArt::JPEG, vec(tags.picture))));
    }
    if (!ref.save())
        throw std::runtime_error("tagged_files: could not tag " + path.toStdString());
}

QByteArray picture(const QColor& colour, int width, int height, const char* format) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray id3v2(const QList<QPair<QByteArray, QByteArray>>& frames, qint64 claimedSize) {
    QByteArray body;
    for (const auto& [id, content] : frames) {
        body += id.left(4);
        // Frame sizes are plain big-endian: 300 content bytes give 00 00 01 2C.
        const quint32 n = quint32(content.size());
        body += char(n >> 24);
        body += char(n >> 16);
        body += char(n >> 8);
        body += char(n);
        body += QByteArray(2, '\0');
        body += content;
    }
    // Zero counts as a claimed size; only a negative value falls back to the real one.
    const qint64 size = claimedSize >= 0 ? claimedSize : body.size();
    // The length is given because the literal contains zero bytes.
    QByteArray header("ID3\x03\x00\x00", 6);
    // The tag size excludes this ten-byte header and uses seven bits per byte: one frame of 300
    // content bytes makes a body of 310, written 00 00 02 36. Bits above the 28th are dropped.
    header += char((size >> 21) & 0x7f);
    header += char((size >> 14) & 0x7f);
    header += char((size >> 7) & 0x7f);
    header += char(size & 0x7f);
    return header + body;
}

} // namespace tagged_files
