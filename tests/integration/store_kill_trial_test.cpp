// SPDX-License-Identifier: GPL-3.0-or-later
// Crash safety of the preferences store: a driver writes through the player's own services
// (favorites, theme, podcast positions) and is killed with SIGKILL after a random number of confirmed
// writes, 30 times over one data folder. After every kill the file must pass SQLite's integrity check
// and hold every value the driver confirmed, or the one write it had started since.
#include "platform/preferences_store.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <csignal>
#include <optional>

namespace {

struct Expected {
    QString confirmed;              ///< the last value reported as stored (empty: nothing yet)
    std::optional<QString> pending; ///< a value whose write had started when the driver was killed
};

QString integrityCheck(const QString& path) {
    sqlite3* db = nullptr;
    QString result = QStringLiteral("cannot open");
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK) {
            QStringList rows;
            while (sqlite3_step(stmt) == SQLITE_ROW)
                rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
            result = rows.join(QLatin1Char('\n'));
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return result;
}

/// What the store holds for one reported item, in the driver's terms.
QString storedValue(const PreferencesStore& store, const QString& what, const QString& key) {
    if (what == QLatin1String("fav")) {
        const QStringList ids =
            store.getStringList(QStringLiteral("favorite_song_ids")).value_or(QStringList());
        return ids.contains(key) ? QStringLiteral("1") : QStringLiteral("0");
    }
    if (what == QLatin1String("theme"))
        return store.getString(key).value_or(QString());
    // pos: the episode's "id=milliseconds" entry
    for (const QString& entry :
         store.getStringList(QStringLiteral("podcast_resume_positions")).value_or(QStringList()))
        if (entry.startsWith(key + QLatin1Char('=')))
            return entry.mid(key.size() + 1);
    return QString();
}

} // namespace

TEST(StoreKillTrial, everyConfirmedWriteSurvivesSigkill) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString dataDir = dir.filePath(QStringLiteral("data"));
    const QString storePath = QDir(dataDir).filePath(QStringLiteral("preferences.sqlite"));
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    SCOPED_TRACE("random seed " + std::to_string(seed));

    QMap<QString, Expected> expected; // "what key" -> values
    for (int kill = 0; kill < 30; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        QProcess driver;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TEMBRO_DATA_DIR"), dataDir);
        env.insert(QStringLiteral("TEMBRO_QUIET_LOG"), QStringLiteral("1"));
        driver.setProcessEnvironment(env);
        driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        driver.start(QStringLiteral(TEMBRO_TOOL_prefs_kill_driver), {});
        ASSERT_TRUE(driver.waitForStarted());

        // Kill after a random number of confirmations, the moment the last one is read: the driver is
        // then somewhere in its next writes.
        const int confirmations = 1 + int(random.bounded(45));
        int seen = 0;
        while (seen < confirmations) {
            if (!driver.canReadLine()) {
                ASSERT_TRUE(driver.waitForReadyRead(60000))
                    << "driver stopped reporting: " << driver.exitCode();
                continue;
            }
            const QStringList parts = QString::fromUtf8(driver.readLine()).trimmed().split(QLatin1Char(' '));
            ASSERT_EQ(parts.size(), 4) << parts.join(QLatin1Char(' ')).toStdString();
            Expected& e = expected[parts[1] + QLatin1Char(' ') + parts[2]];
            if (parts[0] == QLatin1String("try")) {
                e.pending = parts[3];
            } else {
                e.confirmed = parts[3];
                e.pending.reset();
                ++seen;
            }
        }
        ::kill(pid_t(driver.processId()), SIGKILL);
        ASSERT_TRUE(driver.waitForFinished(30000));
        // Lines already in the pipe still tell what had started before the kill.
        while (driver.canReadLine()) {
            const QStringList parts = QString::fromUtf8(driver.readLine()).trimmed().split(QLatin1Char(' '));
            if (parts.size() != 4)
                continue;
            Expected& e = expected[parts[1] + QLatin1Char(' ') + parts[2]];
            if (parts[0] == QLatin1String("try"))
                e.pending = parts[3];
            else
                e.confirmed = parts[3], e.pending.reset();
        }

        ASSERT_EQ(integrityCheck(storePath), QStringLiteral("ok"));
        SqlitePreferencesStore store(storePath);
        ASSERT_TRUE(store.movedAsidePath().isEmpty()) << "the store was found damaged";
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            const QStringList id = it.key().split(QLatin1Char(' '));
            const QString stored = storedValue(store, id[0], id[1]);
            Expected& e = it.value();
            const bool asConfirmed = e.confirmed.isEmpty()
                                         ? (stored.isEmpty() || stored == QLatin1String("0"))
                                         : stored == e.confirmed;
            EXPECT_TRUE(asConfirmed || (e.pending && stored == *e.pending))
                << it.key().toStdString() << ": stored " << stored.toStdString() << ", confirmed "
                << e.confirmed.toStdString() << ", started " << e.pending.value_or(QString()).toStdString();
            // What the store holds now is where the next run starts from.
            e.confirmed = stored;
            e.pending.reset();
        }
    }
}
