// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/debug_log.h"
#include "platform/preferences_store.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {

/// The same behaviour is required of the SQLite store and of its in-memory double.
class StoreContract : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (GetParam())
            store = std::make_unique<SqlitePreferencesStore>(dir.filePath(QStringLiteral("p.sqlite")));
        else
            store = std::make_unique<MemoryPreferencesStore>();
    }
    QTemporaryDir dir;
    std::unique_ptr<PreferencesStore> store;
};

} // namespace

TEST_P(StoreContract, typedValuesRawTypesAndRemoval) {
    ASSERT_TRUE(store->setString(QStringLiteral("s"), QStringLiteral("héllo 日本")));
    ASSERT_TRUE(store->setInt(QStringLiteral("i"), int64_t(1) << 40));
    ASSERT_TRUE(store->setBool(QStringLiteral("b"), false));
    ASSERT_TRUE(store->setDouble(QStringLiteral("d"), 0.25));
    ASSERT_TRUE(
        store->setStringList(QStringLiteral("l"), {QStringLiteral("a"), QString(), QStringLiteral("\"c\"")}));
    ASSERT_TRUE(store->setStringList(QStringLiteral("empty"), {}));

    EXPECT_EQ(store->getString(QStringLiteral("s")), QStringLiteral("héllo 日本"));
    EXPECT_EQ(store->getInt(QStringLiteral("i")), int64_t(1) << 40);
    EXPECT_EQ(store->getBool(QStringLiteral("b")), false);
    EXPECT_EQ(store->getDouble(QStringLiteral("d")), 0.25);
    EXPECT_EQ(store->getStringList(QStringLiteral("l")),
              (QStringList{QStringLiteral("a"), QString(), QStringLiteral("\"c\"")}));
    EXPECT_EQ(store->getStringList(QStringLiteral("empty")), QStringList{});

    // A typed read of another type answers none; the raw read tells the stored type.
    EXPECT_FALSE(store->getString(QStringLiteral("i")).has_value());
    EXPECT_FALSE(store->getInt(QStringLiteral("s")).has_value());
    ASSERT_TRUE(store->getRaw(QStringLiteral("i")).has_value());
    EXPECT_TRUE(std::holds_alternative<int64_t>(*store->getRaw(QStringLiteral("i"))));
    EXPECT_TRUE(std::holds_alternative<QString>(*store->getRaw(QStringLiteral("s"))));

    // Overwriting with another type replaces the type too.
    ASSERT_TRUE(store->setString(QStringLiteral("i"), QStringLiteral("now text")));
    EXPECT_FALSE(store->getInt(QStringLiteral("i")).has_value());
    EXPECT_EQ(store->getString(QStringLiteral("i")), QStringLiteral("now text"));

    ASSERT_TRUE(store->remove(QStringLiteral("s")));
    EXPECT_FALSE(store->containsKey(QStringLiteral("s")));
    EXPECT_FALSE(store->getRaw(QStringLiteral("s")).has_value());
    EXPECT_TRUE(store->remove(QStringLiteral("never-there")));
    ASSERT_TRUE(store->clear());
    EXPECT_TRUE(store->keys().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreContract, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Sqlite" : "Memory"; });

TEST(SqlitePreferencesStore, valuesSurviveReopening) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sub/dir/p.sqlite"));
    const QString big(1 << 20, QLatin1Char('z'));
    {
        SqlitePreferencesStore s(path);
        s.setString(QStringLiteral("big"), big);
        s.setBool(QStringLiteral("flag"), true);
        s.setInt(QStringLiteral("n"), -7);
        s.setStringList(QStringLiteral("list"), {QStringLiteral("x")});
        s.remove(QStringLiteral("n"));
    }
    SqlitePreferencesStore s(path);
    EXPECT_TRUE(s.movedAsidePath().isEmpty());
    EXPECT_EQ(s.getString(QStringLiteral("big")), big);
    EXPECT_EQ(s.getBool(QStringLiteral("flag")), true);
    EXPECT_FALSE(s.containsKey(QStringLiteral("n")));
    EXPECT_EQ(s.getStringList(QStringLiteral("list")), QStringList{QStringLiteral("x")});
}

TEST(SqlitePreferencesStore, damagedFileIsMovedAsideAndAFreshStoreStarts) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.sqlite"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8192, '\x5a'));
    }
    DebugLog::clearRecent();
    SqlitePreferencesStore s(path);
    ASSERT_FALSE(s.movedAsidePath().isEmpty());
    EXPECT_TRUE(QFile::exists(s.movedAsidePath()));
    EXPECT_EQ(QFile(s.movedAsidePath()).size(), 8192) << "the damaged file is kept, not deleted";
    EXPECT_TRUE(s.keys().isEmpty());
    EXPECT_TRUE(s.setString(QStringLiteral("k"), QStringLiteral("v")));
    bool logged = false;
    for (const QString& l : DebugLog::recent())
        logged = logged || l.startsWith(QStringLiteral("Preferences store error: "));
    EXPECT_TRUE(logged);

    SqlitePreferencesStore again(path);
    EXPECT_TRUE(again.movedAsidePath().isEmpty());
    EXPECT_EQ(again.getString(QStringLiteral("k")), QStringLiteral("v"));
}

TEST(SqlitePreferencesStore, killedWriterLeavesOnlyValuesThatWereWritten) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.sqlite"));
    for (int attempt = 0; attempt < 3; ++attempt) {
        QProcess writer;
        writer.start(QStringLiteral(TEMBRO_TOOL_prefs_burst_writer), {path});
        ASSERT_TRUE(writer.waitForStarted());
        // Wait until it is some rounds into its burst, then kill it without warning mid-round.
        const QByteArray target = "round " + QByteArray::number(2 + attempt * 7);
        bool reached = false;
        while (!reached && writer.waitForReadyRead(20000))
            while (writer.canReadLine())
                reached = reached || writer.readLine().trimmed() == target;
        ASSERT_TRUE(reached);
        ::kill(pid_t(writer.processId()), SIGKILL);
        ASSERT_TRUE(writer.waitForFinished());

        SqlitePreferencesStore s(path);
        ASSERT_TRUE(s.movedAsidePath().isEmpty()) << "store damaged after a kill";
        const QRegularExpression value(QStringLiteral("^v\\d+x*$"));
        for (int k = 0; k < 8; ++k) {
            const QString key = QStringLiteral("k%1").arg(k);
            switch (k % 4) {
            case 0:
            case 3: {
                const auto v = s.getString(key);
                ASSERT_TRUE(v.has_value()) << key.toStdString();
                EXPECT_TRUE(value.match(*v).hasMatch()) << key.toStdString();
                if (k % 4 == 3)
                    EXPECT_EQ(v->size() - v->indexOf(QLatin1Char('x')), 50000);
                break;
            }
            case 1:
                EXPECT_TRUE(s.getInt(key).has_value()) << key.toStdString();
                break;
            default: {
                const auto l = s.getStringList(key);
                ASSERT_TRUE(l.has_value()) << key.toStdString();
                ASSERT_EQ(l->size(), 2);
                EXPECT_EQ((*l)[0], (*l)[1]);
            }
            }
        }
    }
}
