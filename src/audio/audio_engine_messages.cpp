// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's bus: every message the pipeline posts arrives here on the Qt event loop and is handed to
// the method for its kind.
#include "audio/audio_engine.h"

#include "platform/async.h"
#include "platform/debug_log.h"

#include <gst/gst.h>

// Turns pipeline messages into state changes and signals of the engine. The GLib watch and the
// polling timer both end in handleMessage(), which picks a method by message type. What a message
// means depends on _pendingLoad, _pendingSeek and _processingState: one async-done may finish a
// load, a seek or the reconnect of a live stream. Handlers only borrow the message, as its
// deliverer releases it. Returning TRUE keeps the watch installed.
int AudioEngine::onBusMessage(GstBus*, GstMessage* message, void* data) {
    static_cast<AudioEngine*>(data)->handleMessage(message);
    return TRUE;
}

QString AudioEngine::errorTextOf(GstMessage* message) {
    GError* error = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    QString text = error ? QString::fromUtf8(error->message) : QStringLiteral("unknown engine error");
    // Parsing hands over ownership of both the error and the debug string, so they are freed once
    // the text has been copied.
    g_clear_error(&error);
    g_free(debug);
    return text;
}

void AudioEngine::handleMessage(GstMessage* message) {
    if (!isCurrent(message))
        return; // posted before the pipeline came down for a newer source (or a stop)
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR:
        onErrorMessage(errorTextOf(message));
        break;
    case GST_MESSAGE_EOS:
        onEndOfStream();
        break;
    case GST_MESSAGE_ASYNC_DONE:
        if (GST_MESSAGE_SRC(message) == GST_OBJECT(_playbin))
            onAsyncDone();
        break;
    case GST_MESSAGE_BUFFERING: {
        gint percent = 100;
        gst_message_parse_buffering(message, &percent);
        onBuffering(percent);
        break;
    }
    case GST_MESSAGE_DURATION_CHANGED:
        queryDuration();
        break;
    case GST_MESSAGE_ELEMENT:
        onElementMessage(message);
        break;
    case GST_MESSAGE_TAG:
        onTagMessage(message);
        break;
    case GST_MESSAGE_CLOCK_LOST:
        onClockLost();
        break;
    case GST_MESSAGE_APPLICATION:
        onApplicationMessage(message);
        break;
    case GST_MESSAGE_STREAM_START:
        if (GST_MESSAGE_SRC(message) == GST_OBJECT(_playbin))
            onStreamStart();
        break;
    default:
        break;
    }
}

void AudioEngine::onErrorMessage(const QString& text) {
    if (_pendingLoad) {
        settle(_pendingLoad, text);
        return;
    }
    if (!_handover.isEmpty()) {
        // The next source failed before a sample of it was heard: the song before it has ended, and the
        // next one gets the ordinary load, with its fallbacks and its report, as without the handover.
        debugLog(QStringLiteral("Audio engine: the next source could not follow without a gap (") +
                 _handover.toString() + QStringLiteral("): ") + text);
        _handover.clear();
        if (_duration)
            _lastPosition = *_duration;
        resetPipeline();
        setProcessingState(ProcessingState::completed);
        return;
    }
    if (_processingState == ProcessingState::idle)
        return; // a late message of a source already unloaded
    if (_pendingSeek)
        settle(_pendingSeek, text);
    debugLog(QStringLiteral("Audio engine error: ") + text);
    resetPipeline();
    _playing = false;
    setProcessingState(ProcessingState::idle);
    Q_EMIT errorOccurred(text);
}

void AudioEngine::onEndOfStream() {
    if (_processingState == ProcessingState::idle || _pendingLoad)
        return;
    completeHandover(); // a next source too short to post its start has played out too
    if (_loopMode == LoopMode::one && _seekable) {
        fireAndForget(loopToStart(), QStringLiteral("Loop seek error: "));
        Q_EMIT playbackEvent();
        return;
    }
    if (_duration)
        _lastPosition = *_duration;
    setProcessingState(ProcessingState::completed);
}

void AudioEngine::onAsyncDone() {
    // At most one branch runs per message, and a load takes precedence over a seek.
    if (_pendingLoad) {
        settle(_pendingLoad);
    } else if (_pendingSeek) {
        settle(_pendingSeek);
    } else if (_processingState == ProcessingState::loading) {
        // A live stream reloaded on resume has prerolled again.
        queryDuration();
        setProcessingState(_buffering ? ProcessingState::buffering : ProcessingState::ready);
        applyTargetState();
    }
}

void AudioEngine::onBuffering(int percent) {
    _bufferPercent = percent;
    // Only crossing the 100 mark matters: after 10, the values 40 and 99 return early, and 100
    // ends the buffering.
    const bool buffering = percent < 100;
    if (buffering == _buffering)
        return;
    _buffering = buffering;
    if (_processingState == ProcessingState::ready && buffering)
        setProcessingState(ProcessingState::buffering);
    else if (_processingState == ProcessingState::buffering && !buffering)
        setProcessingState(ProcessingState::ready);
    applyTargetState();
    updateBuffered();
}

void AudioEngine::onElementMessage(GstMessage* message) {
    // Only the spectrum element posts element messages that we read.
    GstElement* spectrum = element("spectrum");
    const GstStructure* s = gst_message_get_structure(message);
    if (!spectrum || GST_MESSAGE_SRC(message) != GST_OBJECT(spectrum) || !s ||
        !gst_structure_has_name(s, "spectrum"))
        return;
    const GValue* magnitudes = gst_structure_get_value(s, "magnitude");
    if (!magnitudes || !GST_VALUE_HOLDS_LIST(magnitudes))
        return;
    QList<float> db;
    const guint n = gst_value_list_get_size(magnitudes);
    db.reserve(int(n));
    for (guint i = 0; i < n; ++i)
        db << g_value_get_float(gst_value_list_get_value(magnitudes, i));
    // The rate comes from the format negotiated on the element's input and stays 0 while there is
    // none.
    int rate = 0;
    if (GstPad* pad = gst_element_get_static_pad(spectrum, "sink")) {
        if (GstCaps* caps = gst_pad_get_current_caps(pad)) {
            gst_structure_get_int(gst_caps_get_structure(caps, 0), "rate", &rate);
            gst_caps_unref(caps);
        }
        gst_object_unref(pad);
    }
    Q_EMIT spectrumAnalysed(db, rate);
}

void AudioEngine::onClockLost() {
    // The standard recovery: a new clock is chosen on the way back to playing.
    if (_playing && _processingState == ProcessingState::ready) {
        setPipelineState(GST_STATE_PAUSED);
        setPipelineState(GST_STATE_PLAYING);
    }
}

void AudioEngine::onApplicationMessage(GstMessage* message) {
    const GstStructure* s = gst_message_get_structure(message);
    if (!s || !gst_structure_has_name(s, "tembro-next-source") || _pendingLoad)
        return;
    if (const gchar* uri = gst_structure_get_string(s, "uri"))
        _handover = QUrl::fromEncoded(QByteArray(uri));
}

void AudioEngine::onStreamStart() {
    // The first stream of a load starts here too; only a handed-over source changes what is loaded.
    if (!_pendingLoad)
        completeHandover();
}

void AudioEngine::onTagMessage(GstMessage* message) {
    // Tags of local files are the scanner's business; on a web stream the title is what is on air now
    // (icydemux turns the ICY "StreamTitle" into a title tag) and changes with every track.
    if (_uri.isLocalFile())
        return;
    GstTagList* tags = nullptr;
    gst_message_parse_tag(message, &tags);
    if (!tags)
        return;
    gchar* title = nullptr;
    if (gst_tag_list_get_string(tags, GST_TAG_TITLE, &title)) {
        setStreamTitle(QString::fromUtf8(title).trimmed());
        g_free(title);
    }
    gst_tag_list_unref(tags);
}
