// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/desktop_effects_engine.h"

#include "audio/audio_engine.h"

#include <QVariantMap>

#include <gst/gst.h>

#include <algorithm>
#include <cmath>

namespace {

// The range equalizer-nbands accepts for a band gain.
constexpr double kMinBandDb = -24.0;
constexpr double kMaxBandDb = 12.0;
// Spectrum analysis: about 86 Hz per band at 44.1 kHz, fine enough to isolate the bass.
constexpr int kSpectrumBands = 256;
// Bass power between these levels maps onto 0 … 1.
constexpr double kFloorDb = -60.0;
// Together with kFloorDb this spans 48 dB, so a bass power of -36 dB reads as 0.5.
constexpr double kFullDb = -12.0;
// Where limited peaks end: about -0.3 dBFS, safely under full scale after rounding to 16 bits.
constexpr double kLimitedCeiling = 0.966;

PlatformException badArguments(const QString& method, const QString& what) {
    return PlatformException(QStringLiteral("BAD_ARGS"), method + QStringLiteral(": ") + what);
}

// An absent optional id comes back as 0, which _engineFor turns into "no engine". An id that is
// present but not an integer throws even where the id is optional.
int sessionArg(const QVariantMap& args, const QString& method, bool required) {
    const QVariant v = args.value(QStringLiteral("sessionId"));
    if (!v.isValid()) {
        if (required)
            throw badArguments(method, QStringLiteral("sessionId is missing"));
        return 0;
    }
    bool ok = false;
    const int id = v.toInt(&ok);
    if (!ok)
        throw badArguments(method, QStringLiteral("sessionId is not an integer"));
    return id;
}

// A call without arguments reads as an empty map, so methods that need none, such as "stop",
// accept it. Anything else that is not a QVariantMap throws.
QVariantMap argMap(const QVariant& arguments, const QString& method) {
    if (!arguments.isValid() || arguments.isNull())
        return {};
    if (arguments.typeId() != QMetaType::QVariantMap)
        throw badArguments(method, QStringLiteral("arguments must be a map"));
    return arguments.toMap();
}

} // namespace

DesktopEffectsEngine& DesktopEffectsEngine::instance() {
    static DesktopEffectsEngine* engine = new DesktopEffectsEngine(); // lives as long as the process
    return *engine;
}

void DesktopEffectsEngine::registerOn(ChannelRegistry& registry) {
    // The handler captures nothing and looks the singleton up on each call. The same object feeds
    // the event channel, so "start" and "stop" on one channel govern what listeners of the other
    // receive.
    registry.setMethodHandler(QString::fromLatin1(channel_names::effects),
                              [](QString method, QVariant arguments) {
                                  return instance().handle(std::move(method), std::move(arguments));
                              });
    registry.setEventSource(QString::fromLatin1(channel_names::effectsEvents), &instance());
}

// Ids of 0 or below never reach the engine lookup, because 0 is what sessionArg returns for a
// missing id.
AudioEngine* DesktopEffectsEngine::_engineFor(int sessionId) const {
    return sessionId > 0 ? AudioEngine::forSession(sessionId) : nullptr;
}

// A QPointer turns null when its engine is destroyed, so removing null entries first keeps the
// list to living engines. An engine is listed once, however often its effects change.
void DesktopEffectsEngine::_touch(AudioEngine* engine) {
    _touched.removeAll(QPointer<AudioEngine>());
    if (!_touched.contains(engine))
        _touched << engine;
}

// Nothing here is awaited, so a call has done all its work by the time the caller holds the task.
// An exception thrown in the body is kept in the task and surfaces when it is awaited.
QCoro::Task<QVariant> DesktopEffectsEngine::handle(QString method, QVariant arguments) {
    const QVariantMap args = argMap(arguments, method);
    if (method == QLatin1String("start")) {
        const int id = sessionArg(args, method, true);
        AudioEngine* engine = _engineFor(id);
        if (!engine)
            throw PlatformException(QStringLiteral("NO_SESSION"),
                                    QStringLiteral("No audio session %1").arg(id));
        _attach(engine);
        co_return QVariant();
    }
    if (method == QLatin1String("stop")) {
        _detach();
        co_return QVariant();
    }
    if (method == QLatin1String("disableFx")) {
        // The setters add to _touched only for non-neutral values. Passing neutral ones here is
        // what keeps the list from changing while it is being walked. The spectrum attachment is
        // not affected.
        for (const QPointer<AudioEngine>& e : std::as_const(_touched)) {
            if (!e)
                continue;
            _setGains(e, {0, 0, 0, 0, 0});
            _setLoudness(e, 0);
            _setPan(e, 0.0);
        }
        _touched.clear();
        co_return QVariant();
    }
    if (method == QLatin1String("setEqualizerGains")) {
        const int id = sessionArg(args, method, true);
        const QVariantList list = args.value(QStringLiteral("gains")).toList();
        if (list.size() != 5)
            throw badArguments(method, QStringLiteral("gains must be a list of 5 numbers"));
        // The whole list is checked before any engine is looked up, so one bad entry leaves the
        // equalizer as it was.
        QList<double> gains;
        for (const QVariant& g : list) {
            bool ok = false;
            const double db = g.toDouble(&ok);
            if (!ok || !std::isfinite(db))
                throw badArguments(method, QStringLiteral("gains must be a list of 5 numbers"));
            gains << db;
        }
        // Unlike "start", an unknown session is answered with false rather than an exception.
        AudioEngine* engine = _engineFor(id);
        if (!engine)
            co_return false;
        _setGains(engine, gains);
        co_return true;
    }
    if (method == QLatin1String("setLoudnessGain")) {
        const int id = sessionArg(args, method, false);
        bool ok = false;
        const int gainMb = args.value(QStringLiteral("gainMb")).toInt(&ok);
        if (!ok)
            throw badArguments(method, QStringLiteral("gainMb is not an integer"));
        // The boost can only amplify: 1500 becomes 1200 and -300 becomes 0.
        const int clamped = std::clamp(gainMb, 0, 1200);
        if (AudioEngine* engine = _engineFor(id)) {
            _setLoudness(engine, clamped);
            co_return true;
        }
        // An id whose engine no longer exists also ends up here, so switching the boost off
        // succeeds even after the session is gone.
        if (clamped == 0) {
            // Without a session, 0 means "no boost anywhere".
            for (const QPointer<AudioEngine>& e : std::as_const(_touched))
                if (e)
                    _setLoudness(e, 0);
            co_return true;
        }
        co_return false;
    }
    if (method == QLatin1String("set8dOrbit")) {
        const bool enabled = args.value(QStringLiteral("enabled")).toBool();
        bool ok = true;
        double pan =
            args.contains(QStringLiteral("pan")) ? args.value(QStringLiteral("pan")).toDouble(&ok) : 0.0;
        if (!ok || !std::isfinite(pan))
            throw badArguments(method, QStringLiteral("pan is not a number"));
        // Switching off centres the sound whatever pan was sent, yet a malformed pan has already
        // been rejected above.
        pan = enabled ? std::clamp(pan, -1.0, 1.0) : 0.0;
        const int id = sessionArg(args, method, false);
        AudioEngine* engine = _engineFor(id);
        if (!engine)
            engine = _attached.data();
        // The pan goes to the named session, or else to the engine the spectrum is attached to.
        // With neither, switching off centres every touched engine, while switching on does
        // nothing.
        if (engine) {
            _setPan(engine, pan);
        } else if (!enabled) {
            for (const QPointer<AudioEngine>& e : std::as_const(_touched))
                if (e)
                    _setPan(e, 0.0);
        }
        co_return QVariant();
    }
    throw PlatformException(QStringLiteral("NOT_IMPLEMENTED"), QStringLiteral("Unknown method ") + method);
}

void DesktopEffectsEngine::_setGains(AudioEngine* engine, const QList<double>& gains) {
    GstElement* eq = engine->element("equalizer");
    if (!eq)
        return;
    // Neutral is judged on the clamped values that are really set. Fewer than five gains would
    // leave the remaining bands at their old values.
    bool neutral = true;
    for (int i = 0; i < 5 && i < gains.size(); ++i) {
        GObject* band = gst_child_proxy_get_child_by_index(GST_CHILD_PROXY(eq), guint(i));
        if (!band)
            continue;
        const double db = std::clamp(gains[i], kMinBandDb, kMaxBandDb);
        neutral = neutral && db == 0.0;
        g_object_set(band, "gain", db, nullptr);
        // The child proxy returns a new reference, so each band must be released here.
        g_object_unref(band);
    }
    if (!neutral)
        _touch(engine);
}

void DesktopEffectsEngine::_setLoudness(AudioEngine* engine, int gainMb) {
    GstElement* boost = engine->element("boost");
    if (!boost)
        return;
    // Millibels are hundredths of a decibel: +1200 mB is a factor of about 3.98 in amplitude.
    g_object_set(boost, "volume", std::pow(10.0, gainMb / 2000.0), nullptr);
    if (gainMb > 0)
        _touch(engine);
    // This must follow the property change, because _updateLimiter reads the boost back from the
    // element.
    _updateLimiter(engine);
}

void DesktopEffectsEngine::_setPan(AudioEngine* engine, double pan) {
    GstElement* panorama = engine->element("panorama");
    if (!panorama)
        return;
    g_object_set(panorama, "panorama", float(pan), nullptr);
    if (pan != 0.0)
        _touch(engine);
    _updateLimiter(engine);
}

// The decision rests on the current element properties, not on the value just changed, so boost
// and pan count together: centring the pan while a boost is active leaves the limiter on.
void DesktopEffectsEngine::_updateLimiter(AudioEngine* engine) {
    GstElement* limiter = engine->element("limiter");
    GstElement* boost = engine->element("boost");
    GstElement* panorama = engine->element("panorama");
    if (!limiter)
        return;
    // These neutral values stand in when an element is absent. Their types must match the
    // properties, since g_object_get writes through the pointers.
    gdouble volume = 1.0;
    gfloat pan = 0.0f;
    if (boost)
        g_object_get(boost, "volume", &volume, nullptr);
    if (panorama)
        g_object_get(panorama, "panorama", &pan, nullptr);
    // A boost, or a pan that folds both channels into one, can pass full scale: the limiter bends
    // those peaks softly instead of letting them clip. Neutral playback stays untouched.
    const bool needed = volume > 1.0 || pan != 0.0f;
    g_object_set(limiter, "enabled", gboolean(needed), nullptr);
    if (GstElement* ceiling = engine->element("ceiling"))
        g_object_set(ceiling, "volume", needed ? kLimitedCeiling : 1.0, nullptr);
}

// Only one engine is analysed at a time, so the previous one is detached first. Attaching the same
// engine again changes nothing.
void DesktopEffectsEngine::_attach(AudioEngine* engine) {
    if (_attached == engine)
        return;
    _detach();
    _attached = engine;
    // Turning messages on also ends the buffer bypass in the sink chain, as long as the level is
    // wanted. With the threshold at -90 dB, three silent bass bands add up to about -85 dB, well
    // below the floor.
    if (GstElement* spectrum = engine->element("spectrum"))
        // Bands under the threshold read as the threshold itself; below the level's floor, silence
        // reads as no bass at all instead of a constant murmur.
        g_object_set(spectrum, "bands", guint(kSpectrumBands), "threshold", gint(kFloorDb - 30),
                     "post-messages", TRUE, nullptr);
    _spectrumConnection =
        connect(engine, &AudioEngine::spectrumAnalysed, this, &DesktopEffectsEngine::_onSpectrum);
}

// This may run with nothing attached. If the engine has been destroyed, _attached is already null
// and only the connection is dropped. Otherwise, turning messages off lets buffers skip the
// spectrum again.
void DesktopEffectsEngine::_detach() {
    disconnect(_spectrumConnection);
    if (_attached) {
        if (GstElement* spectrum = _attached->element("spectrum"))
            g_object_set(spectrum, "post-messages", FALSE, nullptr);
    }
    _attached = nullptr;
}

double DesktopEffectsEngine::bassLevelOf(const QList<float>& magnitudesDb, int sampleRate) {
    if (magnitudesDb.isEmpty())
        return 0.0;
    // An unknown sample rate is treated as 44.1 kHz.
    const double nyquist = sampleRate > 0 ? sampleRate / 2.0 : 22050.0;
    const double bandWidth = nyquist / magnitudesDb.size();
    // At 44.1 kHz, 256 bands are about 86.1 Hz wide, and 250 / 86.1 rounds up to 3 bands. The
    // clamp keeps at least one band when bands are wide and never reads past the list.
    const int bassBands = std::clamp(int(std::ceil(bassCeilingHz / bandWidth)), 1, int(magnitudesDb.size()));
    // Decibels cannot be added directly, so each band is turned into power first. Two bands at -20
    // dB sum to about -17 dB, which gives (-17 + 60) / 48, or roughly 0.9.
    double power = 0.0;
    for (int i = 0; i < bassBands; ++i)
        power += std::pow(10.0, magnitudesDb[i] / 10.0);
    if (power <= 0.0)
        return 0.0;
    const double db = 10.0 * std::log10(power);
    return std::clamp((db - kFloorDb) / (kFullDb - kFloorDb), 0.0, 1.0);
}

// While the engine is not playing nothing is sent, not even a zero.
void DesktopEffectsEngine::_onSpectrum(const QList<float>& magnitudesDb, int sampleRate) {
    if (!_attached || !_attached->playing())
        return;
    const double level = bassLevelOf(magnitudesDb, sampleRate);
    _listeners.removeAll(QPointer<EventSubscription>());
    for (const QPointer<EventSubscription>& sub : std::as_const(_listeners))
        if (sub)
            sub->success(level);
}

// Listening does not start the analysis: levels arrive only once "start" has attached an engine.
// The list does not own the subscription.
void DesktopEffectsEngine::onListen(EventSubscription* subscription) {
    _listeners << subscription;
}

// The analysis keeps running after the last listener leaves, until "stop" detaches the engine.
void DesktopEffectsEngine::onCancel(EventSubscription* subscription) {
    _listeners.removeAll(QPointer<EventSubscription>(subscription));
    _listeners.removeAll(QPointer<EventSubscription>());
}
