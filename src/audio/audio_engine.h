// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

typedef struct _GstElement GstElement;
typedef struct _GstBus GstBus;
typedef struct _GstMessage GstMessage;

/// What the engine is doing with its source, independent of whether the user asked it to play.
enum class ProcessingState { idle, loading, buffering, ready, completed };
QString processingStateName(ProcessingState state);

/// The engine's own looping: replay the loaded source when it ends, or not.
enum class LoopMode { off, one };

/// Which gain of a song's ReplayGain tags the engine applies.
enum class ReplayGainMode { off, track, album };

/// A failure of the audio engine; what() is the engine's own error text.
class AudioEngineException : public std::runtime_error {
public:
    explicit AudioEngineException(const QString& what) : std::runtime_error(what.toStdString()) {}
};

/// A load that was given up because a newer load (or a stop) took the engine over. It says nothing
/// about the source, so callers must not try another address or report it as the source's fault.
class AudioLoadInterrupted : public AudioEngineException {
public:
    AudioLoadInterrupted() : AudioEngineException(QStringLiteral("Loading interrupted")) {}
};

/// A load or seek that did not settle in time.
class AudioLoadTimeout : public AudioEngineException {
public:
    using AudioEngineException::AudioEngineException;
};

/// Request headers sent with a web source, in order.
using AudioHeaders = QList<QPair<QByteArray, QByteArray>>;

/// The one GStreamer pipeline of the player: a playbin whose audio sink is our own bin of effect
/// elements, built once and always linked, so that effects change properties live instead of relinking.
///
/// State changes are asynchronous: they are awaited through bus messages watched on the Qt event loop
/// (the GLib main context on Linux), never with a blocking get_state. The calls that change the
/// pipeline's state (and may block while a source opens) run on the engine's PipelineWorker, in the
/// order the engine makes them; this thread only queues them and reads the bus.
class PipelineWorker;

class AudioEngine : public QObject {
    Q_OBJECT
public:
    using Ms = std::chrono::milliseconds;

    /// Builds the pipeline with the sink chain of audio_sink_chain. Throws AudioEngineException when a
    /// required element is missing.
    explicit AudioEngine(QObject* parent = nullptr);
    ~AudioEngine() override;

    /// Loads @p uri paused at @p initialPosition. Completes once the source has prerolled; throws
    /// AudioEngineException with the engine's error otherwise (AudioLoadInterrupted when superseded).
    /// An @p onDemand web source (a podcast episode) is a file, never a live stream, even while its
    /// server has not yet said it can seek: pausing keeps it where it is.
    QCoro::Task<> load(QUrl uri, AudioHeaders headers = {}, Ms initialPosition = Ms(0),
                       bool onDemand = false);

    /// The user's intent to play: applied now if a source is ready, else as soon as it is.
    void play();
    void pause();
    /// Unloads the source; the engine goes idle.
    void stop();
    /// Moves to @p position (media time) at the current speed; completes when the pipeline has
    /// settled there. Does nothing for a source that cannot seek (a live stream).
    QCoro::Task<> seek(Ms position);

    /// The player's own gain, 0 … 1: every song load resets it, the boost below 100 % and the 8D swell
    /// move it.
    void setVolume(double volume);
    double volume() const { return _volume; }
    /// The user's volume, 0 … 1 (the desktop's sound menu): a gain of its own that nothing else resets.
    void setUserVolume(double volume);
    double userVolume() const { return _userVolume; }
    /// Playback rate; the pitch is kept by scaletempo, and positions stay in media time.
    QCoro::Task<> setSpeed(double speed);
    double speed() const { return _rate; }
    /// Pitch factor, independent of the speed.
    void setPitch(double pitch);
    double pitch() const { return _pitch; }
    void setLoopMode(LoopMode mode);
    /// Applies the track or album gain of the songs' ReplayGain tags (songs without tags keep their level),
    /// plus @p preampDb, with a limiter against clipping when @p limit. Off: the gain element leaves the
    /// flow. Takes effect within a few milliseconds, with a short crossfade.
    void setReplayGain(ReplayGainMode mode, double preampDb, bool limit);
    ReplayGainMode replayGainMode() const { return _replayGainMode; }
    /// The gain (dB) for a song whose stream carries no ReplayGain tags: its measured loudness, or 0.
    void setUntaggedGain(double db);
    double untaggedGain() const { return _untaggedGain; }
    /// The local file that follows the loaded one without a gap: once the loaded source has been read
    /// to its end, the pipeline goes straight on with @p uri, its first sample right after the last one
    /// (the effect elements keep running; nothing is relinked or reset). An empty address: none, the
    /// source ends as before. Every load and stop clears it; a loop of one song ignores it.
    void setNextUri(const QUrl& uri);
    QUrl nextUri() const;
    /// Overlaps the end of each song with the start of the next one set with setNextUri, for @p length
    /// (0: off; at most half of the current song). The next song's position starts where the overlap
    /// left it.
    void setCrossfade(Ms length);
    Ms crossfade() const { return _crossfade; }
    /// Frames of the next song heard during the last crossfade.
    qint64 lastCrossfadeFrames() const;
    /// Whether the crossfade into the next song is ready (its start decoded).
    bool crossfadePrepared() const;
    LoopMode loopMode() const { return _loopMode; }

    bool playing() const { return _playing; }
    ProcessingState processingState() const { return _processingState; }
    Ms position() const;
    Ms bufferedPosition() const { return _bufferedPosition; }
    std::optional<Ms> duration() const { return _duration; }
    /// Index of the loaded item in the loaded sequence: none before the first load, then 0.
    std::optional<int> currentIndex() const { return _currentIndex; }
    /// A process-unique id of the output session, > 0 once a source has been loaded.
    int audioSessionId() const { return _audioSessionId; }
    /// True for a web stream that cannot seek (internet radio).
    bool isLive() const { return _live; }
    /// True while a loaded source can be moved to another position (not a live stream).
    bool canSeek() const;
    QUrl uri() const { return _uri; }
    /// The title the web source last announced; empty for local files and streams without one.
    QString streamTitle() const { return _streamTitle; }

    /// Gives up a load that has not prerolled after this long (settings "audio_load_timeout_ms").
    void setLoadTimeout(Ms limit) { _loadTimeout = limit; }
    Ms loadTimeout() const { return _loadTimeout; }

    /// An element of the effects chain by name: "scaletempo", "pitch", "spectrum", "equalizer",
    /// "panorama", "boost", "limiter", "volume", "user_volume", "sink". Null for an unknown name, and for
    /// "pitch" and "limiter" when their plugins are not installed.
    GstElement* element(const char* name) const;
    /// The playbin, for queries and signals. Its state is changed only by the engine's worker.
    GstElement* pipeline() const { return _playbin; }
    /// Whether anything reads the spectrum's level (true at first); while nothing does, the spectrum is
    /// skipped and costs nothing.
    void setSpectrumWanted(bool wanted);
    /// The live engine whose output session is @p id, or null.
    static AudioEngine* forSession(int id);

Q_SIGNALS:
    void currentIndexChanged(int index);
    void playerStateChanged(bool playing, ProcessingState processingState);
    void processingStateChanged(ProcessingState processingState);
    void playbackEvent();
    void positionChanged(qint64 positionMs);
    void bufferedPositionChanged(qint64 positionMs);
    /// -1 when the duration is unknown.
    void durationChanged(qint64 durationMs);
    void audioSessionIdChanged(int id);
    void seekCompleted(qint64 positionMs);
    void volumeChanged(double volume);
    void userVolumeChanged(double volume);
    /// An error while playing (not while loading: load() throws those).
    void errorOccurred(QString message);
    /// The title a web source announces changed (a radio stream's ICY "StreamTitle"); empty when a new
    /// source is loaded or the engine stops.
    void streamTitleChanged(QString title);
    /// One analysis of the "spectrum" element (only while its messages are switched on): magnitudes
    /// in dB per band from 0 Hz up to half of @p sampleRate.
    void spectrumAnalysed(QList<float> magnitudesDb, int sampleRate);

    /// The next source set with setNextUri has begun to reach the output, without a gap: uri(),
    /// position() and duration() are its own from now on. Emitted before currentIndexChanged, which
    /// tells the same switch to listeners that follow the loaded item.
    void advancedToNext(QUrl uri);

    /// Internal: a pending load or seek has settled.
    void _opSettled();

private:
    struct PendingOp {
        bool done = false;
        QString error;
        bool interrupted = false;
    };

    struct SourceSettings;
    struct BusStamp;
    struct Gapless;

    static void onSourceSetup(GstElement* playbin, GstElement* source, void* settings);
    static int stampMessage(GstBus* bus, GstMessage* message, void* stamp);
    /// playbin's "about-to-finish", on a streaming thread: hands the next address over in time.
    static void onAboutToFinish(GstElement* playbin, void* gapless);
    /// Whether @p message was posted after the pipeline was last taken down at the engine's request
    /// (older ones belong to a source already given up).
    bool isCurrent(GstMessage* message) const;
    /// Queues the pipeline's way down to NULL, dropping queued jobs that it undoes, then @p then (on
    /// the worker). Every message posted before it has come down is ignored from now on.
    void resetPipeline(std::function<void(GstElement*)> then = {});
    /// Queues a state change (a GstState) on the worker.
    void setPipelineState(int state);
    /// The pipeline's answer to the state change that starts @p op's preroll (a GstStateChangeReturn),
    /// or -1: the local file is not a regular one.
    void onPrerollResult(const std::shared_ptr<PendingOp>& op, int result);

    // Bus messages (audio_engine_messages.cpp).
    static int onBusMessage(GstBus* bus, GstMessage* message, void* self);
    /// The engine's error text of an error message.
    static QString errorTextOf(GstMessage* message);
    /// Hands a bus message to the method for its kind.
    void handleMessage(GstMessage* message);
    void onErrorMessage(const QString& text);
    void onEndOfStream();
    /// The pipeline finished a state change or a seek.
    void onAsyncDone();
    void onBuffering(int percent);
    void onElementMessage(GstMessage* message);
    void onTagMessage(GstMessage* message);
    void onClockLost();
    /// The pipeline has taken the next address (posted by onAboutToFinish).
    void onApplicationMessage(GstMessage* message);
    /// A new stream reached the output: the next source, when one was handed over.
    void onStreamStart();
    /// Makes the handed-over source the loaded one.
    void completeHandover();
    /// Prepares the crossfade into the next address, or drops it.
    void armCrossfade();

    void setProcessingState(ProcessingState state);
    /// A load that failed for good: idle, and no longer meant to play.
    void failLoad();
    void applyTargetState();
    void interruptPending();
    void settle(const std::shared_ptr<PendingOp>& op, const QString& error = QString());
    QCoro::Task<> waitFor(std::shared_ptr<PendingOp> op, Ms limit, QString what);
    QCoro::Task<> seekInternal(Ms position);
    QCoro::Task<> loopToStart();
    void queryDuration();
    void querySeekable();
    void startPreroll(const std::shared_ptr<PendingOp>& op);
    void updateBuffered();
    void onPositionTick();
    void setStreamTitle(const QString& title);

    GstElement* _playbin = nullptr;
    GstElement* _sinkBin = nullptr;
    unsigned _busWatch = 0;
    QTimer _busPoll;
    QTimer _positionTimer;

    std::unique_ptr<PipelineWorker> _worker;
    /// Shared with the worker's source-setup handler: the request headers and read time-out.
    std::shared_ptr<SourceSettings> _sourceSettings;
    /// Shared with the bus's sync handler, which stamps every message with the pipeline's generation.
    std::shared_ptr<BusStamp> _busStamp;
    /// Shared with the about-to-finish handler: the next address, taken once.
    std::shared_ptr<Gapless> _gapless;
    /// The next address the pipeline has taken and not yet played out.
    QUrl _handover;
    class CrossfadeMixer* _mixer = nullptr;
    Ms _crossfade{0};
    /// Since the last handover: for a moment the output still answers the old song's position.
    mutable QElapsedTimer _sinceHandover;
    /// The generation of the newest reset asked for: messages of older ones are stale.
    quint64 _generation = 0;

    QUrl _uri;
    QString _streamTitle;
    bool _playing = false;
    ProcessingState _processingState = ProcessingState::idle;
    double _volume = 1.0;
    double _userVolume = 1.0;
    double _rate = 1.0;
    double _pitch = 1.0;
    LoopMode _loopMode = LoopMode::off;
    ReplayGainMode _replayGainMode = ReplayGainMode::off;
    double _untaggedGain = 0.0;
    std::optional<Ms> _duration;
    Ms _bufferedPosition{0};
    mutable Ms _lastPosition{0};
    std::optional<int> _currentIndex;
    int _audioSessionId = 0;
    bool _live = false;
    bool _onDemand = false;
    bool _seekable = false;
    bool _buffering = false;
    bool _reloadOnPlay = false;
    int _bufferPercent = 100;
    Ms _loadTimeout{20000};

    bool _settledNoticeQueued = false;
    std::shared_ptr<PendingOp> _pendingLoad;
    std::shared_ptr<PendingOp> _pendingSeek;
};
