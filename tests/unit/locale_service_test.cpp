// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/platform.h"
#include "services/app_language.h"
#include "services/font_provider.h"
#include "services/locale_service.h"
#include "services/localization.h"
#include "support/fresh_state.h"
#include "support/test_util.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Gives each test a fresh application state and a preferences store to write into. LocaleService
// is a singleton, so what one test stores or selects would otherwise reach the next; SetUp runs
// before every test and takes the store that freshState hands back. The tests then prepare the
// stored value, drive the service through its tasks, and read back three things: the active code,
// the stored value and the count of change signals.
class LocaleServiceTest : public ::testing::Test {
protected:
    void SetUp() override { prefs = &test_util::freshState(); }
    MemoryPreferencesStore* prefs = nullptr;
    // The tests write and read the preference under this exact name, so a rename in the service
    // must be made here too, or the stored rows stop reaching init.
    const QString key = QStringLiteral("app_locale_code");
};

TEST_F(LocaleServiceTest, initReadsStoredCodeAndFallsBackToEnglish) {
    struct Case {
        std::optional<PrefValue> stored;
        QString expected;
    };
    const Case cases[] = {
        {std::nullopt, QStringLiteral("en")},                    // first run
        {PrefValue(QStringLiteral("ur")), QStringLiteral("ur")}, // stored Urdu
        {PrefValue(QStringLiteral("pa")), QStringLiteral("pa")},
        {PrefValue(QStringLiteral("fr")), QStringLiteral("en")}, // from another build
        {PrefValue(QStringLiteral("HI")), QStringLiteral("en")}, // codes are exact
        {PrefValue(int64_t(3)), QStringLiteral("en")},           // wrong type
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(prefs->clear());
        LocaleService::instance().resetForTest();
        if (c.stored)
            EXPECT_TRUE(prefs->set(key, *c.stored));
        QSignalSpy spy(&LocaleService::instance(), &LocaleService::changed);
        test_util::run(LocaleService::instance().init());
        EXPECT_EQ(LocaleService::instance().locale(), c.expected);
        EXPECT_EQ(spy.count(), 0) << "init runs before the UI and never notifies";
    }
    // An unknown stored code stays stored until the user picks a language.
    EXPECT_EQ(prefs->getString(key), std::nullopt);
    EXPECT_TRUE(prefs->setString(key, QStringLiteral("fr")));
    test_util::run(LocaleService::instance().init());
    EXPECT_EQ(prefs->getString(key), QStringLiteral("fr"));
}

// Relies on the fixture leaving the service at English with an empty store. Each step builds on
// the one before, so the signal counts add up over the whole test.
TEST_F(LocaleServiceTest, setLanguageCodeStoresAndNotifiesOnlyRealChanges) {
    LocaleService& service = LocaleService::instance();
    QSignalSpy spy(&service, &LocaleService::changed);

    // An unknown code is ignored as a whole: the locale stays as it was and nothing is written,
    // unlike init, where an unknown code selects English.
    test_util::run(service.setLanguageCode(QStringLiteral("fr")));
    EXPECT_EQ(service.locale(), QStringLiteral("en"));
    EXPECT_FALSE(prefs->containsKey(key));

    test_util::run(service.setLanguageCode(QStringLiteral("en")));
    EXPECT_FALSE(prefs->containsKey(key)) << "the current code is not stored again";
    EXPECT_EQ(spy.count(), 0);

    test_util::run(service.setLanguageCode(QStringLiteral("gu")));
    EXPECT_EQ(service.locale(), QStringLiteral("gu"));
    EXPECT_EQ(prefs->getString(key), QStringLiteral("gu"));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(service.rightToLeft());

    // The step from "gu" to "ur" is the second real change, which brings the count to 2, and it
    // also flips the text direction.
    test_util::run(service.setLanguageCode(QStringLiteral("ur")));
    EXPECT_TRUE(service.rightToLeft());
    EXPECT_EQ(spy.count(), 2);
}

TEST(AppLanguage, tableOrderAndFonts) {
    EXPECT_EQ(AppLanguage::codes(), (QStringList{"en", "hi", "mr", "gu", "ur", "pa"}));
    EXPECT_EQ(AppLanguage::byCode(QStringLiteral("ur")).nativeName, QStringLiteral("اردو"));
    // An unknown code yields the English entry, so callers get a usable language without checking
    // first.
    EXPECT_EQ(AppLanguage::byCode(QStringLiteral("xx")).code, QStringLiteral("en"));
    // Hindi and Marathi share one Devanagari family. The "fr" row shows that familyFor also
    // accepts a code outside the table and answers with the English font.
    const std::pair<const char*, const char*> fonts[] = {
        {"en", "Poppins"},
        {"hi", "Noto Sans Devanagari"},
        {"mr", "Noto Sans Devanagari"},
        {"gu", "Noto Sans Gujarati"},
        {"pa", "Noto Sans Gurmukhi"},
        {"ur", "Noto Nastaliq Urdu"},
        {"fr", "Poppins"},
    };
    for (const auto& [code, family] : fonts)
        EXPECT_EQ(FontProvider::familyFor(QString::fromLatin1(code)), QString::fromLatin1(family)) << code;
}

// familyFor only returns a name; this checks that the name Poppins is also registered as a font.
TEST(FontProvider, bundledPoppinsLoads) {
    // The woff files are compiled into the resources; FreeType reads WOFF, so the family registers.
    EXPECT_TRUE(FontProvider::ensureLoaded().contains(QStringLiteral("Poppins")));
}

// Station and show names come in any script: Korean, Japanese and Chinese ones find an installed face
// with every one of their letters (a Korean name once showed as empty boxes).
TEST(FontProvider, eastAsianNamesHaveAFaceWithTheirLetters) {
    const std::pair<QFontDatabase::WritingSystem, QString> names[] = {
        {QFontDatabase::Korean, QStringLiteral("서울 재즈 라디오")},
        {QFontDatabase::Japanese, QStringLiteral("東京ジャズ放送")},
        {QFontDatabase::SimplifiedChinese, QStringLiteral("北京音乐台")},
        {QFontDatabase::TraditionalChinese, QStringLiteral("臺灣音樂電台")},
    };
    for (const auto& [system, name] : names) {
        bool covered = false;
        for (const QString& family : QFontDatabase::families(system)) {
            const QFontMetrics metrics{QFont(family)};
            covered = std::all_of(name.begin(), name.end(),
                                  [&](QChar c) { return c.isSpace() || metrics.inFont(c); });
            if (covered)
                break;
        }
        EXPECT_TRUE(covered) << name.toStdString() << ": no installed face has its letters";
    }
}

// The loader against its own small files, so the rules do not depend on the product's texts.
class LocalizationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // "only_en" is left out of the Hindi file to exercise the fallback, and "twice" uses one
        // placeholder two times.
        write("en", R"({"greeting": "Hello {name}", "only_en": "English only", "songs_count": "{count} songs",
                        "twice": "{n} and {n}"})");
        write("hi", R"({"greeting": "नमस्ते {name}", "songs_count": "{count} गाने"})");
        ASSERT_TRUE(Localization::instance().init(dir.path(), QStringLiteral("en")));
    }
    void TearDown() override {
        // Leave the product's files loaded for the other tests of this program.
        Localization::instance().init(QStringLiteral(":/assets/translations"), QStringLiteral("en"));
    }
    // Returns void because ASSERT_TRUE needs that. The file is closed when f goes out of scope, so
    // its content is on disk before init is called.
    void write(const char* code, const char* json) {
        QFile f(dir.filePath(QString::fromLatin1(code) + QStringLiteral(".json")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json);
    }
    // Every test gets its own fixture object and so its own folder, which is removed with it after
    // TearDown.
    QTemporaryDir dir;
};

TEST_F(LocalizationTest, lookupWithArgumentsFallbackAndMissingKeys) {
    Localization& l = Localization::instance();
    EXPECT_EQ(l.tr(QStringLiteral("greeting"), {{QStringLiteral("name"), QStringLiteral("Asha")}}),
              QStringLiteral("Hello Asha"));
    // The argument is a number, and each occurrence of the placeholder is replaced.
    EXPECT_EQ(l.tr(QStringLiteral("twice"), {{QStringLiteral("n"), 2}}), QStringLiteral("2 and 2"));

    // Created after init, so the count of 1 belongs to setLocale alone.
    QSignalSpy spy(&l, &Localization::localeChanged);
    l.setLocale(QStringLiteral("hi"));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(l.tr(QStringLiteral("songs_count"), {{QStringLiteral("count"), 12}}), QStringLiteral("12 गाने"));
    EXPECT_EQ(l.tr(QStringLiteral("only_en")), QStringLiteral("English only")) << "English is the fallback";
    EXPECT_EQ(l.tr(QStringLiteral("no_such_key")), QStringLiteral("no_such_key"));
    // lookup reports a missing key as an empty string, where tr returns the key itself.
    EXPECT_EQ(l.lookup(QStringLiteral("no_such_key")), QString());
    // Unknown arguments and placeholders without an argument stay as they are.
    EXPECT_EQ(l.tr(QStringLiteral("greeting"), {{QStringLiteral("other"), 1}}),
              QStringLiteral("नमस्ते {name}"));

    // qsTrId in QML goes through the installed translator.
    EXPECT_EQ(QCoreApplication::translate(nullptr, "greeting"), QStringLiteral("नमस्ते {name}"));

    // A language without a file answers in English rather than in keys.
    l.setLocale(QStringLiteral("pa"));
    // "pa" has no file in the folder, so the English greeting is used and its placeholder is still
    // filled.
    EXPECT_EQ(l.tr(QStringLiteral("greeting"), {{QStringLiteral("name"), QStringLiteral("A")}}),
              QStringLiteral("Hello A"));
}

// The cardinal rule of each language for whole numbers (CLDR): which counts take the "one" form.
TEST(PluralRules, eachLanguageHasItsOwnOneForm) {
    const std::pair<const char*, QList<qint64>> table[] = {
        {"en", {1}}, {"hi", {0, 1}}, {"mr", {1}},         {"gu", {0, 1}},
        {"ur", {1}}, {"pa", {0, 1}}, {"fr-unknown", {1}}, // a code without a rule follows English
    };
    for (const auto& [code, ones] : table) {
        for (const qint64 n : {0, 1, 2, 5, 11, 21, 100, 1000001}) {
            const QString expected = ones.contains(n) ? QStringLiteral("one") : QStringLiteral("other");
            EXPECT_EQ(Localization::pluralCategory(QString::fromLatin1(code), n), expected)
                << code << " " << n;
        }
    }
}

TEST_F(LocalizationTest, countedTextsPickTheFormOfTheLanguage) {
    write("en", R"({"songs_count": {"one": "{count} song", "other": "{count} songs"},
                    "en_only": {"one": "{count} thing", "other": "{count} things"}, "plain": "Plain"})");
    write("hi", R"({"songs_count": {"one": "{count} गाना", "other": "{count} गाने"}, "plain": "सादा"})");
    // An older file that still gives one plain text for a counted key.
    write("mr", R"({"songs_count": "{count} गाणी"})");
    ASSERT_TRUE(Localization::instance().init(dir.path(), QStringLiteral("en")));
    Localization& l = Localization::instance();
    const QString songs = QStringLiteral("songs_count");

    EXPECT_EQ(l.plural(songs, 1), QStringLiteral("1 song"));
    EXPECT_EQ(l.plural(songs, 0), QStringLiteral("0 songs"));
    EXPECT_EQ(l.plural(songs, 2), QStringLiteral("2 songs"));
    // Asked without a count, a counted key answers its "other" form, as plain keys always did.
    EXPECT_EQ(l.tr(songs, {{QStringLiteral("count"), 3}}), QStringLiteral("3 songs"));
    // QML's qsTrId("key", n) reaches the loader with the count.
    EXPECT_EQ(QCoreApplication::translate(nullptr, "songs_count", nullptr, 1),
              QStringLiteral("{count} song"));
    EXPECT_EQ(QCoreApplication::translate(nullptr, "songs_count"), QStringLiteral("{count} songs"));

    l.setLocale(QStringLiteral("hi"));
    EXPECT_EQ(l.plural(songs, 0), QStringLiteral("0 गाना")) << "Hindi counts 0 as one";
    EXPECT_EQ(l.plural(songs, 1), QStringLiteral("1 गाना"));
    EXPECT_EQ(l.plural(songs, 7), QStringLiteral("7 गाने"));
    EXPECT_EQ(QCoreApplication::translate(nullptr, "songs_count", nullptr, 0),
              QStringLiteral("{count} गाना"));
    // Missing in Hindi: the English text, in the form English uses for the count.
    EXPECT_EQ(l.plural(QStringLiteral("en_only"), 0), QStringLiteral("0 things"));
    EXPECT_EQ(l.plural(QStringLiteral("en_only"), 1), QStringLiteral("1 thing"));
    // Plain keys are untouched, and an argument named otherwise stands beside the count.
    EXPECT_EQ(l.tr(QStringLiteral("plain")), QStringLiteral("सादा"));
    EXPECT_EQ(l.plural(QStringLiteral("nothing_here"), 4), QStringLiteral("nothing_here"));

    l.setLocale(QStringLiteral("mr"));
    EXPECT_EQ(l.plural(songs, 1), QStringLiteral("1 गाणी")) << "a plain text serves every count";
}

} // namespace
