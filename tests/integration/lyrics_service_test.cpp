// SPDX-License-Identifier: GPL-3.0-or-later
// The lyrics service against a loopback lyrics server: the order of the sources and the cache.
#include "platform/app_settings.h"
#include "platform/platform.h"
#include "services/lyrics_service.h"
#include "support/loopback_server.h"
#include "support/temp_tree.h"
#include "support/test_util.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

using test_util::run;

// Loads lyrics through the LyricsService singleton while the test controls each source it can draw
// on: sidecar files and cache files in a temporary folder, tag text in embedded, and a loopback
// server that replies according to answer. Tests change these between loads, then use the text
// returned and the request count in hits to tell which source won. The service, the settings and
// the platform outlive the fixture, so SetUp redirects them and TearDown has to undo it.
std::string fixture(const char* name) {
    return test_util::readFile(test_util::fixture(QString::fromLatin1(name))).toStdString();
}

// What the loopback server does with the next request. A test sets it before loading; the handler
// reads it once per request.
enum class Answer { found, plainOnly, instrumental, notFound, serverError, notJson, deepJson, slow };

/// A data folder that cannot be had.
class BrokenPathProvider : public PathProvider {
public:
    // Throws instead of returning an empty path, so that the failure can travel out of the load as
    // an exception.
    QString applicationSupportDirectory() override { throw std::runtime_error("no data folder"); }
    QString temporaryDirectory() override { throw std::runtime_error("no temporary folder"); }
};

class LyricsServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::instance().pathsImpl = std::make_unique<FixedPathProvider>(dir.path());
        Platform::instance().httpImpl = std::make_unique<NetworkHttpClient>();
        server.http().Get("/api/get", [this](const httplib::Request& req, httplib::Response& res) {
            {
                // Handlers run on the server's threads, so the recorded request is guarded. The
                // block ends before the reply is made, and the slow answer therefore does not
                // sleep with the lock held.
                std::lock_guard lock(mutex);
                ++hits;
                target = req.target;
                trackName = req.get_param_value("track_name");
                artistName = req.get_param_value("artist_name");
                userAgent = req.get_header_value("User-Agent");
            }
            switch (answer.load()) {
            case Answer::found:
                res.set_content(fixture("lrclib/get_found.json"), "application/json");
                break;
            case Answer::plainOnly:
                res.set_content(fixture("lrclib/get_plain_only.json"), "application/json");
                break;
            case Answer::instrumental:
                res.set_content(fixture("lrclib/get_instrumental.json"), "application/json");
                break;
            case Answer::notFound:
                res.status = 404;
                res.set_content(fixture("lrclib/not_found.json"), "application/json");
                break;
            case Answer::serverError:
                res.status = 500;
                res.set_content("<html>upstream down</html>", "text/html");
                break;
            case Answer::notJson:
                // The body contains the field name syncedLyrics, so merely searching the text for
                // it would wrongly report a find.
                res.set_content("<html>syncedLyrics</html>", "text/html");
                break;
            case Answer::deepJson:
                // Half a million opening brackets that are never closed: invalid JSON, and nested
                // deeply enough to exhaust the stack of a parser that recurses at each level.
                res.set_content(std::string(500000, '['), "application/json");
                break;
            case Answer::slow:
                // Well beyond the 400 ms time-out set below, so the client gives up before the
                // reply comes.
                std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                res.set_content(fixture("lrclib/get_found.json"), "application/json");
                break;
            }
        });
        server.start();
        // Done after the start, when the server has its address. The extra slash checks how the
        // address is joined: a doubled one would ask for //api/get, which the route above does not
        // match.
        AppSettings::instance().setOverride(QStringLiteral("lrclib_base_url"), server.baseUrl() + u'/');
        service().timeoutMs = 400;
        // Replaces the reading of tags, so no real audio file is needed. The lambda holds this
        // fixture's pointer and must not stay in the singleton after the test.
        service().embeddedLyricsReader = [this](const Song&) { return embedded; };
    }
    void TearDown() override {
        AppSettings::instance().setOverride(QStringLiteral("lrclib_base_url"), QString());
        service().timeoutMs = LyricsService::kTimeoutMs;
        service().embeddedLyricsReader = embeddedLyricsText;
        // One test leaves a path provider that throws; this puts a working one back whichever test
        // ran.
        Platform::instance().pathsImpl = std::make_unique<FixedPathProvider>(dir.path());
    }
    static LyricsService& service() { return LyricsService::instance(); }

    /// A local song whose audio file is @p name in the music folder (the file itself need not exist).
    Song song(int64_t id, const QString& name = QStringLiteral("Lantern Weather.mp3")) const {
        // Title and artist are the same for every song, so only the id, which names the cache
        // file, and the file name, which names the sidecars, tell songs apart.
        return Song{.id = id,
                    .title = QStringLiteral("Lantern Weather"),
                    .artist = QStringLiteral("The Quiet Harbours"),
                    .data = music(name)};
    }
    QString music(const QString& name) const { return dir.path() + QStringLiteral("/music/") + name; }
    void putFile(const QString& path, const QByteArray& bytes) const {
        // A failed assertion here leaves only this helper, and the calling test carries on.
        ASSERT_TRUE(temp_tree::makeFile(path.toUtf8(), bytes)) << path.toStdString();
    }
    // For example, id 9 with "english" gives lyrics/9_english.lrc inside the cache folder.
    QString cachePath(int64_t id, const char* language) const {
        return Platform::instance().paths().cacheDirectory() +
               QStringLiteral("/lyrics/%1_%2.lrc").arg(id).arg(QLatin1String(language));
    }
    // Returns an empty string when the language has no lines, so a missing text shows up as a
    // failed comparison instead of a read from an empty list.
    static QString firstText(const LyricsBundle& bundle, LyricsLanguage language) {
        const QList<TimedLyricLine> lines = bundle.linesFor(language);
        return lines.isEmpty() ? QString() : lines.first().text;
    }

    QTemporaryDir dir;
    LoopbackServer server;
    std::atomic<Answer> answer{Answer::found};
    std::atomic<int> hits{0};
    std::mutex mutex;
    // The last request as the server saw it; guarded by mutex.
    std::string target, trackName, artistName, userAgent;
    QString embedded;
};

TEST_F(LyricsServiceTest, answersOfTheLyricsService) {
    struct Case {
        const char* name;
        Answer answer;
        // Whether synced lines are expected. It also decides whether a cache file must exist
        // afterwards.
        bool lines;
        bool plain;
        bool instrumental;
    };
    const Case cases[] = {
        {"found", Answer::found, true, false, false},
        {"plain lyrics only", Answer::plainOnly, false, true, false},
        {"instrumental", Answer::instrumental, false, false, true},
        {"not found", Answer::notFound, false, false, false},
        {"server error", Answer::serverError, false, false, false},
        {"not JSON", Answer::notJson, false, false, false},
        {"deeply nested JSON", Answer::deepJson, false, false, false},
        {"time-out", Answer::slow, false, false, false},
    };
    // Raised before each load, so the cases use ids 101 to 108. With a shared id, the lyrics
    // cached by the first case would answer all the later ones.
    int64_t id = 100;
    for (const Case& c : cases) {
        answer = c.answer;
        // The count keeps growing over the cases, so each is judged by the difference.
        const int before = hits;
        const LyricsBundle bundle = run(service().loadLyrics(song(++id)));
        EXPECT_EQ(hits - before, 1) << c.name << ": one request, for the original language only";
        EXPECT_EQ(!bundle.linesFor(LyricsLanguage::original).isEmpty(), c.lines) << c.name;
        EXPECT_EQ(!bundle.plainText().isEmpty(), c.plain) << c.name;
        EXPECT_EQ(bundle.instrumental(), c.instrumental) << c.name;
        EXPECT_TRUE(bundle.linesFor(LyricsLanguage::english).isEmpty()) << c.name;
        EXPECT_EQ(QFile::exists(cachePath(id, "original")), c.lines)
            << c.name << ": only synced lyrics are kept";
    }

    // The request: title and artist as URI components (a space is %20), the lyrics user agent.
    std::lock_guard lock(mutex);
    // These values come from the last case, the time-out. They are there even though the client
    // gave up, because the handler records the request before it sleeps.
    EXPECT_EQ(trackName, "Lantern Weather");
    EXPECT_EQ(artistName, "The Quiet Harbours");
    // Checked on the raw target, since the decoded parameters above would look the same whether a
    // space was sent as %20 or as a plus sign.
    EXPECT_NE(target.find("/api/get?track_name=Lantern%20Weather&artist_name=The%20Quiet%20Harbours"),
              std::string::npos)
        << target;
    EXPECT_EQ(QString::fromStdString(userAgent),
              AppSettings::instance().value(QStringLiteral("lyrics_user_agent")));
}

TEST_F(LyricsServiceTest, foundLyricsAreCachedAndTheCacheStandsInAfterwards) {
    const LyricsBundle first = run(service().loadLyrics(song(5)));
    const QList<TimedLyricLine> lines = first.linesFor(LyricsLanguage::original);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first().time.count(), 14200);
    EXPECT_EQ(lines.first().text, QStringLiteral("Hang a lantern where the rain can find it"));
    EXPECT_EQ(first.availableLanguages(), QList<LyricsLanguage>{LyricsLanguage::original});
    const auto found = nlohmann::json::parse(fixture("lrclib/get_found.json"));
    // The cache keeps the synced text exactly as received, not a version rebuilt from the parsed
    // lines.
    EXPECT_EQ(test_util::readFile(cachePath(5, "original")).toStdString(),
              found["syncedLyrics"].get<std::string>());

    // From here the server can only fail, so any lyrics returned must come from the cache.
    answer = Answer::serverError;
    const LyricsBundle again = run(service().loadLyrics(song(5)));
    EXPECT_EQ(again.linesFor(LyricsLanguage::original), lines);
    EXPECT_EQ(hits, 1) << "the cache answers before the lyrics service is asked";

    // A radio station has no sidecar files; its negative id names its cache file.
    Song station{.id = -1234,
                 .title = QStringLiteral("Loop FM"),
                 .artist = QStringLiteral("Radio"),
                 .data = QString()};
    station.sourceKind = SongSourceKind::radio;
    // Put back to a good answer because the station has nothing cached yet and does need the
    // server.
    answer = Answer::found;
    EXPECT_FALSE(run(service().loadLyrics(station)).linesFor(LyricsLanguage::original).isEmpty());
    EXPECT_TRUE(QFile::exists(cachePath(-1234, "original")));
    EXPECT_TRUE(cachePath(-1234, "original").endsWith(QStringLiteral("/lyrics/-1234_original.lrc")));
}

TEST_F(LyricsServiceTest, sidecarsThenTagsThenCacheThenTheService) {
    const Song s = song(9, QStringLiteral("Faro.mp3"));
    // Each source gets different words, so the first line of a result is enough to name the source
    // it came from.
    putFile(music(QStringLiteral("Faro.lrc")), test_util::readFile(test_util::fixture("lrc/sample.lrc")));
    putFile(music(QStringLiteral("Faro.english.lrc")),
            test_util::readFile(test_util::fixture("lrc/sample.en.lrc")));
    putFile(cachePath(9, "original"), "[00:01.00]stale cached words");
    embedded = QStringLiteral("[00:02.00]words from the tags");

    // The sidecars win and refresh the cache; nothing is asked of the lyrics service.
    LyricsBundle bundle = run(service().loadLyrics(s));
    EXPECT_EQ(firstText(bundle, LyricsLanguage::original),
              QStringLiteral("Enciendo una lámpara en el muelle vacío"));
    EXPECT_EQ(firstText(bundle, LyricsLanguage::english), QStringLiteral("I light a lamp on the empty pier"));
    EXPECT_EQ(bundle.availableLanguages(),
              (QList<LyricsLanguage>{LyricsLanguage::original, LyricsLanguage::english}));
    EXPECT_EQ(bundle.linesFor(LyricsLanguage::original).size(), 17) << "repeated chorus lines counted twice";
    // The stale words put there earlier have been replaced by the sidecar's bytes, unchanged.
    EXPECT_EQ(test_util::readFile(cachePath(9, "original")),
              test_util::readFile(test_util::fixture("lrc/sample.lrc")));
    EXPECT_TRUE(QFile::exists(cachePath(9, "english")));
    EXPECT_EQ(hits, 0);

    // Without the sidecar, the file's own tags come before the cache.
    ASSERT_TRUE(QFile::remove(music(QStringLiteral("Faro.lrc"))));
    bundle = run(service().loadLyrics(s));
    // The tag text carries a time stamp and so counts as synced. English still comes from its own
    // sidecar, as each language is looked up separately.
    EXPECT_EQ(firstText(bundle, LyricsLanguage::original), QStringLiteral("words from the tags"));
    EXPECT_EQ(firstText(bundle, LyricsLanguage::english), QStringLiteral("I light a lamp on the empty pier"));

    // Without tags, the cache holds what the sidecar last said.
    embedded.clear();
    bundle = run(service().loadLyrics(s));
    // It also shows that the load from the tags just before did not overwrite the cache.
    EXPECT_EQ(firstText(bundle, LyricsLanguage::original),
              QStringLiteral("Enciendo una lámpara en el muelle vacío"));
    EXPECT_EQ(hits, 0);

    // Words in the tags without timing wait for a synced source, and are offered when none is found.
    ASSERT_TRUE(QFile::remove(cachePath(9, "original")));
    embedded = QStringLiteral("plain words from the tags");
    // With sidecar, cache and timed tags all gone, the server is now asked, and it has nothing to
    // offer.
    answer = Answer::notFound;
    bundle = run(service().loadLyrics(s));
    EXPECT_TRUE(bundle.linesFor(LyricsLanguage::original).isEmpty());
    EXPECT_EQ(bundle.plainText(), QStringLiteral("plain words from the tags"));
    answer = Answer::found;
    // The earlier miss is not remembered: the same song is asked for again, and the synced answer
    // now displaces the plain words.
    bundle = run(service().loadLyrics(s));
    EXPECT_EQ(firstText(bundle, LyricsLanguage::original),
              QStringLiteral("Hang a lantern where the rain can find it"));
    EXPECT_TRUE(bundle.plainText().isEmpty());
    // One request for the miss and one for the find; the loads before them made none.
    EXPECT_EQ(hits, 2);
}

TEST_F(LyricsServiceTest, unreadableSidecarsAndAnUnwritableCacheDoNotLoseLyrics) {
    // The cache cannot be written anywhere in this test: a file stands where its folder would be.
    putFile(Platform::instance().paths().cacheDirectory() + QStringLiteral("/lyrics"), "in the way");
    // A sidecar in a legacy 8-bit encoding counts as missing: the lyrics service answers.
    putFile(music(QStringLiteral("Old.lrc")), "[00:01.00]Canci\xF3n");
    // The language is written "en" here and "english" in the test above; both name the English
    // sidecar.
    putFile(music(QStringLiteral("Old.en.LRC")), "\xEF\xBB\xBF[00:03.00]Song\r\n[00:04.00]Two\r\n");
    LyricsBundle bundle = run(service().loadLyrics(song(20, QStringLiteral("Old.mp3"))));
    // The byte F3 would open a four-byte UTF-8 sequence, but a plain "n" follows, so the sidecar
    // is not valid UTF-8 and is passed over whole.
    EXPECT_EQ(firstText(bundle, LyricsLanguage::original),
              QStringLiteral("Hang a lantern where the rain can find it"));
    // The first line is the one at risk: with the byte order mark left in place, it would not
    // begin with its bracket.
    EXPECT_EQ(firstText(bundle, LyricsLanguage::english), QStringLiteral("Song"))
        << "upper-case ending, BOM, CRLF";

    // The cache folder cannot be made (a file stands in its place): lyrics are still shown.
    bundle = run(service().loadLyrics(song(21)));
    // This song has no sidecar, so the lyrics come from the server and only the storing fails.
    EXPECT_FALSE(bundle.linesFor(LyricsLanguage::original).isEmpty());
    putFile(music(QStringLiteral("Side.lrc")), "[00:05.00]beside");
    bundle = run(service().loadLyrics(song(22, QStringLiteral("Side.mp3"))));
    // The same holds for a sidecar: being unable to copy it to the cache does not stop it from
    // being shown.
    EXPECT_EQ(firstText(bundle, LyricsLanguage::original), QStringLiteral("beside"));
}

TEST_F(LyricsServiceTest, noDataFolderFailsTheLoad) {
    Platform::instance().pathsImpl = std::make_unique<BrokenPathProvider>();
    // Unlike a cache that cannot be written, which is tolerated, a missing data folder ends the
    // load, and the provider's exception reaches the caller through the asynchronous call.
    EXPECT_THROW(run(service().loadLyrics(song(30))), std::runtime_error);
}

} // namespace
