// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/debug_log.h"
#include "platform/preference_keys.h"
#include "platform/preferences_store.h"
#include "support/faulty_disk.h"
#include "support/test_util.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <memory>

namespace {

/// The same behaviour is required of the SQLite store and of its in-memory double.
class StoreContract : public ::testing::TestWithParam<bool> {
protected:
    // The parameter picks the implementation: true gives the SQLite store on a file in the
    // fixture's own directory, false the in-memory one. GoogleTest builds a new fixture for each
    // run, so no values carry over from one run to the next.
    void SetUp() override {
        if (GetParam())
            store = std::make_unique<SqlitePreferencesStore>(dir.filePath(QStringLiteral("p.sqlite")));
        else
            store = std::make_unique<MemoryPreferencesStore>();
    }
    // Must stay declared before the store: members are destroyed in reverse order, so the SQLite
    // file is closed before its directory is removed.
    QTemporaryDir dir;
    // Held by the base type, so the test body can use nothing that just one of the two stores
    // offers.
    std::unique_ptr<PreferencesStore> store;
};

} // namespace

// One store is used from start to end, so the order matters: the key "i" starts as a number and
// becomes text later, and the removals come after the reads that need the values.
TEST_P(StoreContract, typedValuesRawTypesAndRemoval) {
    ASSERT_TRUE(store->setString(QStringLiteral("s"), QStringLiteral("héllo 日本")));
    // 2^40 is 1099511627776, which does not fit in 32 bits, so a store that narrows integers on
    // the way in or out fails here.
    ASSERT_TRUE(store->setInt(QStringLiteral("i"), int64_t(1) << 40));
    ASSERT_TRUE(store->setBool(QStringLiteral("b"), false));
    ASSERT_TRUE(store->setDouble(QStringLiteral("d"), 0.25));
    // The quotes and the empty middle element would be lost or split by a list encoding that just
    // joins its elements. QString treats null and empty as equal, so the comparison below accepts
    // either for the middle one.
    ASSERT_TRUE(
        store->setStringList(QStringLiteral("l"), {QStringLiteral("a"), QString(), QStringLiteral("\"c\"")}));
    // An empty list is a stored value, not a missing one: the read below must answer an empty list
    // and not "none".
    ASSERT_TRUE(store->setStringList(QStringLiteral("empty"), {}));

    EXPECT_EQ(store->getString(QStringLiteral("s")), QStringLiteral("héllo 日本"));
    EXPECT_EQ(store->getInt(QStringLiteral("i")), int64_t(1) << 40);
    EXPECT_EQ(store->getBool(QStringLiteral("b")), false);
    // 0.25 is exact in binary, so plain equality is enough.
    EXPECT_EQ(store->getDouble(QStringLiteral("d")), 0.25);
    EXPECT_EQ(store->getStringList(QStringLiteral("l")),
              (QStringList{QStringLiteral("a"), QString(), QStringLiteral("\"c\"")}));
    EXPECT_EQ(store->getStringList(QStringLiteral("empty")), QStringList{});

    // A typed read of another type answers none; the raw read tells the stored type.
    EXPECT_FALSE(store->getString(QStringLiteral("i")).has_value());
    EXPECT_FALSE(store->getInt(QStringLiteral("s")).has_value());
    // A fatal check, because the next lines dereference the optional and that is undefined when it
    // is empty.
    ASSERT_TRUE(store->getRaw(QStringLiteral("i")).has_value());
    EXPECT_TRUE(std::holds_alternative<int64_t>(*store->getRaw(QStringLiteral("i"))));
    EXPECT_TRUE(std::holds_alternative<QString>(*store->getRaw(QStringLiteral("s"))));

    // Overwriting with another type replaces the type too.
    ASSERT_TRUE(store->setString(QStringLiteral("i"), QStringLiteral("now text")));
    // The old number must not linger beside the new text, or the answer would depend on which
    // typed getter is called.
    EXPECT_FALSE(store->getInt(QStringLiteral("i")).has_value());
    EXPECT_EQ(store->getString(QStringLiteral("i")), QStringLiteral("now text"));

    ASSERT_TRUE(store->remove(QStringLiteral("s")));
    EXPECT_FALSE(store->containsKey(QStringLiteral("s")));
    EXPECT_FALSE(store->getRaw(QStringLiteral("s")).has_value());
    // Removing an absent key succeeds, since the state asked for already holds.
    EXPECT_TRUE(store->remove(QStringLiteral("never-there")));
    ASSERT_TRUE(store->clear());
    // Five keys were still there before the clear: "i", "b", "d", "l" and "empty".
    EXPECT_TRUE(store->keys().isEmpty());
}

// Runs every StoreContract test twice. The lambda supplies the last part of the test's name, which
// must be unique within the suite and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Stores, StoreContract, ::testing::Values(true, false),
                         [](const auto& test) { return test.param ? "Sqlite" : "Memory"; });

TEST(SqlitePreferencesStore, valuesSurviveReopening) {
    QTemporaryDir dir;
    // The directories "sub/dir" do not exist yet, so the store has to create them before it can
    // open its file.
    const QString path = dir.filePath(QStringLiteral("sub/dir/p.sqlite"));
    // 1 << 20 is 1048576 characters, far more than the largest SQLite page of 65536 bytes, so the
    // value has to span many pages.
    const QString big(1 << 20, QLatin1Char('z'));
    {
        // The inner scope closes this store before the second one opens, so the reads below are
        // answered from the file and not from the first store's memory.
        SqlitePreferencesStore s(path);
        EXPECT_TRUE(s.setString(QStringLiteral("big"), big));
        EXPECT_TRUE(s.setBool(QStringLiteral("flag"), true));
        EXPECT_TRUE(s.setInt(QStringLiteral("n"), -7));
        EXPECT_TRUE(s.setStringList(QStringLiteral("list"), {QStringLiteral("x")}));
        // The removal follows a write of the same key in the same session; the file must end up
        // with the later of the two.
        EXPECT_TRUE(s.remove(QStringLiteral("n")));
    }
    SqlitePreferencesStore s(path);
    EXPECT_TRUE(s.movedAsidePath().isEmpty());
    EXPECT_EQ(s.getString(QStringLiteral("big")), big);
    EXPECT_EQ(s.getBool(QStringLiteral("flag")), true);
    EXPECT_FALSE(s.containsKey(QStringLiteral("n")));
    EXPECT_EQ(s.getStringList(QStringLiteral("list")), QStringList{QStringLiteral("x")});
}

namespace {

constexpr auto kSaved = PreferencesStore::WriteResult::saved;
constexpr auto kPending = PreferencesStore::WriteResult::pending;

// Picks the store's own lines out of the process-wide recent log, so lines from other code don't
// upset the counts. The prefix has no colon, which lets it match both "Preferences store error:
// ..." and "Preferences store: ...". Tests clear the log first, or lines from earlier tests would
// be counted.
QStringList storeLog() {
    QStringList lines;
    for (const QString& l : DebugLog::recent())
        if (l.startsWith(QStringLiteral("Preferences store")))
            lines << l;
    return lines;
}

/// A store file with a few of the user's values in it.
void writeUserValues(const QString& path) {
    // The store is local, so its file is closed by the time the caller reads its bytes or damages
    // it.
    SqlitePreferencesStore s(path);
    ASSERT_TRUE(s.setString(QStringLiteral("selected_theme"), QStringLiteral("galaxy")));
    ASSERT_TRUE(
        s.setStringList(QStringLiteral("favorite_song_ids"), {QStringLiteral("7"), QStringLiteral("9")}));
}

// Lists the files in the directory of the path, the store file itself included; callers filter the
// names for what they look for.
QStringList filesBeside(const QString& path) {
    return QFileInfo(path).dir().entryList(QDir::Files, QDir::Name);
}

} // namespace

TEST(SqlitePreferencesStore, damagedFilesAreMovedAsideWithATruthfulLogLine) {
    // Each damage function starts from an empty directory and must leave a file at the path. The
    // reason is compared as a prefix, so it may stop where a variable detail follows.
    struct Case {
        const char* name;
        std::function<void(const QString& path)> damage;
        QString reason;
    };
    const QList<Case> cases = {
        {"not a database",
         [](const QString& path) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             // The content lacks the header string that every SQLite database starts with, so it
             // is refused before any table is read.
             f.write(QByteArray(8192, '\x5a'));
         },
         QStringLiteral("file is not a database")},
        // Readable rows, but the page check finds a wrong free-page count in the header.
        {"failed page check",
         [](const QString& path) {
             writeUserValues(path);
             QFile f(path);
             // ReadWrite keeps the existing database; WriteOnly would truncate it and the case
             // would test an almost empty file instead.
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             // Bytes 36 to 39 of an SQLite header hold the number of free pages, big-endian.
             ASSERT_TRUE(f.seek(36));
             // The length is given because the text begins with zero bytes; without it QByteArray
             // would stop at the first one and write nothing. The header then claims one free page
             // that the page check cannot find.
             f.write(QByteArray("\0\0\0\1", 4));
         },
         QStringLiteral("integrity check failed: ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.sqlite"));
        c.damage(path);
        // Taken before the store opens the file, to compare with the file that was moved aside.
        const qint64 size = QFileInfo(path).size();
        DebugLog::clearRecent();
        SqlitePreferencesStore s(path);
        ASSERT_FALSE(s.movedAsidePath().isEmpty());
        EXPECT_EQ(QFile(s.movedAsidePath()).size(), size) << "the damaged file is kept, not deleted";
        // The store goes on with a new, empty database in the old place, and the next line shows
        // that it takes writes.
        EXPECT_TRUE(s.keys().isEmpty());
        EXPECT_TRUE(s.setString(QStringLiteral("k"), QStringLiteral("v")));
        const QStringList log = storeLog();
        ASSERT_EQ(log.size(), 1) << log.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(log[0].startsWith(QStringLiteral("Preferences store error: ") + c.reason))
            << log[0].toStdString();
        // "not an error" is SQLite's message for success. It would turn up if the message were
        // fetched after a later successful call had replaced the real one.
        EXPECT_FALSE(log[0].contains(QStringLiteral("not an error")));
        EXPECT_TRUE(log[0].endsWith(QStringLiteral("moved aside to ") + s.movedAsidePath()));

        // Opening the same path again shows that the replacement is accepted as it is: no second
        // move, and the new value is in the file.
        SqlitePreferencesStore again(path);
        EXPECT_TRUE(again.movedAsidePath().isEmpty());
        EXPECT_EQ(again.getString(QStringLiteral("k")), QStringLiteral("v"));
    }
}

namespace {

/// Reads @p writer's report lines until it prints @p line. Every line is taken off as it comes (several
/// may arrive in one read; a line cut in two is read once whole). Empty once the line came, else what
/// went wrong: the writer ended, or @p deadline passed.
std::string waitForLine(QProcess& writer, const QByteArray& line, const QDeadlineTimer& deadline) {
    QByteArray last;
    for (;;) {
        // Buffered lines are used up before the process state is looked at, so a wanted line still
        // counts when the writer ended right after printing it.
        while (writer.canReadLine()) {
            last = writer.readLine().trimmed();
            if (last == line)
                return {};
        }
        if (writer.state() != QProcess::Running)
            return "the writer ended before \"" + line.toStdString() + "\" (last line \"" +
                   last.toStdString() + "\"): " + writer.readAllStandardError().toStdString();
        if (deadline.hasExpired())
            return "no \"" + line.toStdString() + "\" in time; the last line was \"" + last.toStdString() +
                   "\"";
        // The bounds keep the wait between 1 ms and one second: 90000 ms left gives 1000, 250
        // gives 250, and 0 gives 1. The lower one also rules out -1, which would wait without end;
        // the upper one gets the state and the deadline checked again regularly. The result can be
        // ignored, since the loop's top tells data, exit and timeout apart.
        writer.waitForReadyRead(int(std::clamp<qint64>(deadline.remainingTime(), 1, 1000)));
    }
}

} // namespace

TEST(SqlitePreferencesStore, killedWriterLeavesOnlyValuesThatWereWritten) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.sqlite"));
    // All three kills within the test's own time limit, so a writer that stalls fails with a reason.
    const QDeadlineTimer deadline(std::chrono::seconds(90));
    // The attempts wait for rounds 2, 9 and 16. They share one file, so the later ones also start
    // from a store that has already been through a kill.
    for (int attempt = 0; attempt < 3; ++attempt) {
        QProcess writer;
        writer.start(QStringLiteral(TEMBRO_TOOL_prefs_burst_writer), {path});
        ASSERT_TRUE(writer.waitForStarted());
        // Wait until it is some rounds into its burst, then kill it without warning mid-round.
        const std::string waited =
            waitForLine(writer, "round " + QByteArray::number(2 + attempt * 7), deadline);
        // The helper returns its reason as text, so a failure here prints why the line never came.
        ASSERT_EQ(waited, "") << "attempt " << attempt;
        ::kill(pid_t(writer.processId()), SIGKILL);
        // Once the process is gone its file locks are released too, so the store below does not
        // meet a lock left by the writer.
        ASSERT_TRUE(writer.waitForFinished());

        SqlitePreferencesStore s(path);
        ASSERT_TRUE(s.movedAsidePath().isEmpty()) << "store damaged after a kill";
        // Anchored at both ends: "v", a number, then nothing but padding. Text mixed from two
        // values does not match.
        const QRegularExpression value(QStringLiteral("^v\\d+x*$"));
        // The key number decides the expected type: k0, k3, k4 and k7 are text, k1 and k5
        // integers, k2 and k6 lists. Of the texts, k3 and k7 carry the long padding.
        for (int k = 0; k < 8; ++k) {
            const QString key = QStringLiteral("k%1").arg(k);
            switch (k % 4) {
            case 0:
            case 3: {
                const auto v = s.getString(key);
                ASSERT_TRUE(v.has_value()) << key.toStdString();
                EXPECT_TRUE(value.match(*v).hasMatch()) << key.toStdString();
                if (k % 4 == 3) {
                    // Counts from the first "x" to the end. For "v9" with its padding that is
                    // 50002 - 2 = 50000; a value cut short gives less.
                    EXPECT_EQ(v->size() - v->indexOf(QLatin1Char('x')), 50000);
                }
                break;
            }
            case 1:
                EXPECT_TRUE(s.getInt(key).has_value()) << key.toStdString();
                break;
            default: {
                const auto l = s.getStringList(key);
                ASSERT_TRUE(l.has_value()) << key.toStdString();
                ASSERT_EQ(l->size(), 2);
                // Both elements are expected to be the same, so a list put together from two
                // different rounds would show.
                EXPECT_EQ((*l)[0], (*l)[1]);
            }
            }
        }
    }
}

TEST(SqlitePreferencesStore, aLockedStoreIsKeptAndWrittenOnceTheLockIsGone) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.sqlite"));
    writeUserValues(path);
    // Read before the other process starts, as the reference for the claim that opening under a
    // lock changes no byte.
    const QByteArray before = test_util::readFile(path);

    // Another process holds the file's lock for longer than the store waits.
    QProcess holder;
    holder.start(QStringLiteral(TEMBRO_TOOL_prefs_lock_holder), {path});
    ASSERT_TRUE(holder.waitForStarted());
    ASSERT_TRUE(holder.waitForReadyRead(20000));
    // Fatal, because without a confirmed lock the rest would run against a free file and prove
    // nothing.
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("locked"))
        << holder.readAllStandardError().toStdString();

    DebugLog::clearRecent();
    // On the heap so that it can be closed in the middle of the test, before the file is opened
    // afresh.
    auto s = std::make_unique<SqlitePreferencesStore>(path);
    EXPECT_TRUE(s->movedAsidePath().isEmpty());
    EXPECT_EQ(test_util::readFile(path), before) << "the file is neither moved nor changed";
    EXPECT_TRUE(filesBeside(path).filter(QStringLiteral(".broken-")).isEmpty());
    // What the file held is still in use.
    EXPECT_EQ(s->getString(QStringLiteral("selected_theme")), QStringLiteral("galaxy"));
    EXPECT_EQ(s->getStringList(QStringLiteral("favorite_song_ids")),
              (QStringList{QStringLiteral("7"), QStringLiteral("9")}));
    // Changes stay in memory for now, and the log says so once.
    EXPECT_EQ(s->write({{QStringLiteral("selected_theme"), PrefValue(QStringLiteral("ocean"))}}), kPending);
    EXPECT_EQ(s->write({{QStringLiteral("last_played_position"), PrefValue(int64_t(1234))}}), kPending);
    // Reads put the held changes over the file's values: the file still says "galaxy", but the
    // user's latest choice is what counts.
    EXPECT_EQ(s->getString(QStringLiteral("selected_theme")), QStringLiteral("ocean"));
    EXPECT_TRUE(s->hasUnsavedChanges());
    // A retry under the lock fails quietly: the changes stay held and the log still has its single
    // line.
    EXPECT_FALSE(s->retryPendingWrites());
    QStringList log = storeLog();
    ASSERT_EQ(log.size(), 1) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("Preferences store error: database is locked;")))
        << log[0].toStdString();
    EXPECT_TRUE(log[0].contains(QStringLiteral("the file is kept as it is")));
    EXPECT_FALSE(log[0].contains(QStringLiteral("moved aside")));

    // The other process lets go: the next try writes what we hold and picks up what it wrote.
    holder.write("done\n");
    holder.closeWriteChannel();
    // The exit has to be awaited, since the lock is certain to be gone only then. The exit code
    // confirms that the other process finished its own work without an error.
    ASSERT_TRUE(holder.waitForFinished(20000));
    ASSERT_EQ(holder.exitCode(), 0);
    EXPECT_TRUE(s->retryPendingWrites());
    EXPECT_FALSE(s->hasUnsavedChanges());
    // This value was never given to this store, so it must have read the file again and not relied
    // on what it loaded at the start.
    EXPECT_EQ(s->getString(QStringLiteral("written_by_other")), QStringLiteral("yes"));
    log = storeLog();
    // The whole episode makes two lines: one when writing stops working, one when it works again.
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[1].startsWith(QStringLiteral("Preferences store: the file can be written again")));
    s.reset();

    SqlitePreferencesStore again(path);
    EXPECT_EQ(again.getString(QStringLiteral("selected_theme")), QStringLiteral("ocean"));
    EXPECT_EQ(again.getInt(QStringLiteral("last_played_position")), 1234);
    // The favourites were never touched under the lock, so writing the held changes must leave
    // them alone.
    EXPECT_EQ(again.getStringList(QStringLiteral("favorite_song_ids")),
              (QStringList{QStringLiteral("7"), QStringLiteral("9")}));
    EXPECT_EQ(again.getString(QStringLiteral("written_by_other")), QStringLiteral("yes"));
}

// The store's calls run on the UI thread: a lock another process takes while the player runs makes
// writes pending at once instead of waiting it out, and they land after the lock is let go.
TEST(SqlitePreferencesStore, aLockTakenWhileRunningMakesWritesPendingUntilItIsGone) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.sqlite"));
    // A static value shared by all stores in the process. At 10 ms the wait below is short; it is
    // set back to 10000 afterwards so that later tests don't inherit it.
    SqlitePreferencesStore::retryIntervalMs = 10;
    SqlitePreferencesStore s(path);
    // This write must be saved at once, which shows that the pending results below come from the
    // lock.
    ASSERT_EQ(s.write({{QStringLiteral("selected_theme"), PrefValue(QStringLiteral("galaxy"))}}), kSaved);

    QProcess holder;
    holder.start(QStringLiteral(TEMBRO_TOOL_prefs_lock_holder), {path, QStringLiteral("writer")});
    ASSERT_TRUE(holder.waitForStarted());
    ASSERT_TRUE(holder.waitForReadyRead(20000));
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("locked"))
        << holder.readAllStandardError().toStdString();

    DebugLog::clearRecent();
    EXPECT_EQ(s.write({{QStringLiteral("selected_theme"), PrefValue(QStringLiteral("ocean"))}}), kPending);
    EXPECT_EQ(s.write({{QStringLiteral("player_repeat_mode"), PrefValue(int64_t(2))}}), kPending);
    EXPECT_TRUE(s.isPending(QStringLiteral("selected_theme")));
    EXPECT_EQ(s.getString(QStringLiteral("selected_theme")), QStringLiteral("ocean"));
    const QStringList log = storeLog();
    ASSERT_EQ(log.size(), 1) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("Preferences store error: database is locked;")))
        << log[0].toStdString();

    holder.write("done\n");
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(20000));
    ASSERT_EQ(holder.exitCode(), 0);
    // retryPendingWrites is not called here: the store's own periodic retry has to land the
    // changes.
    ASSERT_TRUE(test_util::spinUntil([&] { return !s.hasUnsavedChanges(); }));
    SqlitePreferencesStore::retryIntervalMs = 10000;
    EXPECT_FALSE(s.isPending(QStringLiteral("selected_theme")));
    SqlitePreferencesStore other(path);
    EXPECT_EQ(other.getString(QStringLiteral("selected_theme")), QStringLiteral("ocean"));
    EXPECT_EQ(other.getInt(QStringLiteral("player_repeat_mode")), 2);
    EXPECT_EQ(other.getString(QStringLiteral("written_by_other")), QStringLiteral("yes"));
}

TEST(SqlitePreferencesStore, aFailingDiskAtStartKeepsTheFileAndTheUsersValues) {
    // The fault is a pointer to one of the disk's static settings, so each row chooses which kind
    // of operation fails and with which SQLite code.
    struct Case {
        const char* name;
        int* fault;
        int error;
        bool valuesReadable;
    };
    // A full disk cannot grow the shared-memory file of the log (SQLite: "disk I/O error"); a read
    // error leaves nothing to read.
    const QList<Case> cases = {
        {"disk full", &FaultyDisk::shmError, SQLITE_IOERR_SHMSIZE, true},
        {"read error", &FaultyDisk::readError, SQLITE_IOERR_READ, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.sqlite"));
        writeUserValues(path);
        const QByteArray before = test_util::readFile(path);

        // Installed after the user's values were written on a working disk and before the store
        // opens. It outlives both stores below, which are destroyed first.
        FaultyDisk disk;
        *c.fault = c.error;
        // Writes fail in both cases, on top of the row's own fault, so the change made below has
        // to be held.
        FaultyDisk::writeError = SQLITE_FULL;
        DebugLog::clearRecent();
        {
            SqlitePreferencesStore s(path);
            EXPECT_TRUE(s.movedAsidePath().isEmpty());
            EXPECT_EQ(test_util::readFile(path), before) << "the file is neither moved nor changed";
            EXPECT_TRUE(filesBeside(path).filter(QStringLiteral(".broken-")).isEmpty());
            // With the read error the store cannot know the theme, so nothing is claimed about it
            // until the fault is lifted.
            if (c.valuesReadable) {
                EXPECT_EQ(s.getString(QStringLiteral("selected_theme")), QStringLiteral("galaxy"));
            }
            EXPECT_EQ(s.write({{QStringLiteral("beatSyncLighting"), PrefValue(true)}}), kPending);
            EXPECT_EQ(s.getBool(QStringLiteral("beatSyncLighting")), true);
            const QStringList log = storeLog();
            ASSERT_EQ(log.size(), 1) << log.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(log[0].contains(QStringLiteral("the file is kept as it is"))) << log[0].toStdString();

            // Space is freed: the held change is written and the file's values come back.
            *c.fault = 0;
            FaultyDisk::writeError = 0;
            EXPECT_TRUE(s.retryPendingWrites());
            // In the read error case this is the first time the theme can be read. Had the store
            // taken its empty view for the truth and written that, the value would be gone.
            EXPECT_EQ(s.getString(QStringLiteral("selected_theme")), QStringLiteral("galaxy"));
        }
        SqlitePreferencesStore again(path);
        EXPECT_TRUE(again.movedAsidePath().isEmpty());
        EXPECT_EQ(again.getString(QStringLiteral("selected_theme")), QStringLiteral("galaxy"));
        EXPECT_EQ(again.getBool(QStringLiteral("beatSyncLighting")), true);
    }
}

TEST(SqlitePreferencesStore, writesThatFailMidRunAreKeptAndTriedAgain) {
    // A full disk, a failed write and a read-only file must all be treated alike: the change is
    // kept, not dropped.
    for (const int error : {SQLITE_FULL, SQLITE_IOERR_WRITE, SQLITE_READONLY}) {
        SCOPED_TRACE(error);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.sqlite"));
        FaultyDisk disk;
        SqlitePreferencesStore::retryIntervalMs = 10;
        SqlitePreferencesStore s(path);
        ASSERT_EQ(s.write({{QStringLiteral("a"), PrefValue(QStringLiteral("1"))}}), kSaved);

        DebugLog::clearRecent();
        FaultyDisk::writeError = error;
        EXPECT_EQ(s.write({{QStringLiteral("a"), PrefValue(QStringLiteral("2"))}}), kPending);
        EXPECT_EQ(s.write({{QStringLiteral("b"), PrefValue(QStringList{QStringLiteral("x")})}}), kPending);
        // Even an erase of a key that doesn't exist answers pending while the disk refuses writes,
        // and it adds no log line of its own.
        EXPECT_EQ(s.erase({QStringLiteral("missing")}), kPending);
        EXPECT_EQ(s.getString(QStringLiteral("a")), QStringLiteral("2"));
        EXPECT_EQ(storeLog().size(), 1) << "one line for the whole episode";

        // The retry timer writes them once the disk takes writes again.
        FaultyDisk::writeError = 0;
        ASSERT_TRUE(test_util::spinUntil([&] { return !s.hasUnsavedChanges(); }));
        // A second store sees what is in the file, whereas the first could answer from memory.
        SqlitePreferencesStore other(path);
        EXPECT_EQ(other.getString(QStringLiteral("a")), QStringLiteral("2"));
        EXPECT_EQ(other.getStringList(QStringLiteral("b")), QStringList{QStringLiteral("x")});
    }
    SqlitePreferencesStore::retryIntervalMs = 10000;
}

TEST(SqlitePreferencesStore, severalValuesAreOneWrite) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.sqlite"));
    FaultyDisk disk;
    SqlitePreferencesStore s(path);
    ASSERT_TRUE(s.setInt(QStringLiteral("last_played_song_id"), 1));
    ASSERT_TRUE(s.setInt(QStringLiteral("last_played_position"), 1));
    // All or nothing: a write that fails halfway leaves both old values in the file.
    FaultyDisk::writeError = SQLITE_FULL;
    // The two values belong together: with just one of them written, the file would pair song 2
    // with the position of song 1.
    EXPECT_EQ(s.write({{QStringLiteral("last_played_song_id"), PrefValue(int64_t(2))},
                       {QStringLiteral("last_played_position"), PrefValue(int64_t(2000))}},
                      PreferencesStore::Durability::light),
              kPending);
    {
        // The first store already answers 2 and 2000 from memory, so the old pair has to be
        // checked through a second one that reads the file.
        SqlitePreferencesStore other(path);
        EXPECT_EQ(other.getInt(QStringLiteral("last_played_song_id")), 1);
        EXPECT_EQ(other.getInt(QStringLiteral("last_played_position")), 1);
    }
    FaultyDisk::writeError = 0;
    EXPECT_TRUE(s.retryPendingWrites());
    SqlitePreferencesStore other(path);
    EXPECT_EQ(other.getInt(QStringLiteral("last_played_song_id")), 2);
    EXPECT_EQ(other.getInt(QStringLiteral("last_played_position")), 2000);
}

TEST(PreferenceKeys, noTwoOwnersShareAKey) {
    // Maps each key's text to the owner that claimed it last.
    QHash<QString, QString> owners;
    for (const pref_keys::Key& key : pref_keys::all) {
        EXPECT_FALSE(key.text().isEmpty()) << key.owner;
        const auto seen = owners.constFind(key.text());
        // The message may use seen.value() although the iterator can be at the end: GoogleTest
        // evaluates the streamed part only on failure, and then an entry was found.
        EXPECT_TRUE(seen == owners.constEnd())
            << key.name << " is claimed by " << key.owner << " and " << qPrintable(seen.value());
        // Runs after a clash too and replaces the owner, so a third claim of the same key is
        // reported against the second.
        owners.insert(key.text(), QString::fromLatin1(key.owner));
    }
}
