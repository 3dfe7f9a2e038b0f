// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the benchmarks share: generated tones and waiting on the event loop.

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <gst/gst.h>

#include <functional>

namespace bench_support {

inline QTemporaryDir* workDir() {
    static QTemporaryDir dir;
    return &dir;
}

/// A sine tone of @p seconds, encoded by @p encoder, made once per run.
inline QString tone(int seconds, const QString& encoder, const QString& ext) {
    const QString path = workDir()->filePath(QStringLiteral("tone_%1.%2").arg(seconds).arg(ext));
    if (QFile::exists(path))
        return path;
    const QString description =
        QStringLiteral("audiotestsrc num-buffers=%1 samplesperbuffer=441 volume=0.5 ! "
                       "audio/x-raw,rate=44100,channels=2 ! audioconvert ! %2 ! "
                       "filesink location=\"%3\"")
            .arg(seconds * 100)
            .arg(encoder, path);
    GstElement* p = gst_parse_launch(description.toUtf8().constData(), nullptr);
    gst_element_set_state(p, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(p);
    GstMessage* m = gst_bus_timed_pop_filtered(bus, GST_CLOCK_TIME_NONE,
                                               GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    gst_message_unref(m);
    gst_object_unref(bus);
    gst_element_set_state(p, GST_STATE_NULL);
    gst_object_unref(p);
    return path;
}

/// Runs the event loop until @p condition holds, checking it every 2 ms. A real event loop rather than
/// repeated processEvents: that would spin and bill its own CPU time to the player.
inline bool spinUntil(const std::function<bool()>& condition, int ms = 30000) {
    QDeadlineTimer deadline(ms);
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition() || deadline.hasExpired())
            loop.quit();
    });
    if (!condition()) {
        poll.start();
        loop.exec();
    }
    return condition();
}

} // namespace bench_support
