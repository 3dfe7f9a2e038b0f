// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/platform.h"
#include "platform/preference_keys.h"
#include "services/locale_service.h"
#include "support/fresh_state.h"
#include "support/test_util.h"

#include <gtest/gtest.h>

namespace {

// Checks how LocaleService picks its language at start: from the desktop's environment variables
// when nothing is stored, and from the stored preference otherwise. The fixture saves the four
// variables before a test and puts them back afterwards, because the environment is shared by the
// process. A case sets the variables, starts from fresh state, runs init() and then reads
// locale(), in that order.
struct LanguageCase {
    const char* language; // LANGUAGE
    const char* lcAll;
    const char* lang;
    const char* expected;
};

class DesktopLanguage : public ::testing::Test {
protected:
    void SetUp() override {
        // The optional keeps "unset" apart from "set but empty", so TearDown can restore either.
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
            saved.emplace_back(name,
                               qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    }
    void TearDown() override {
        for (const auto& [name, value] : saved)
            value ? qputenv(name, *value) : qunsetenv(name);
        LocaleService::instance().resetForTest();
    }
    static void setOrUnset(const char* name, const char* value) {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved;
};

} // namespace

TEST_F(DesktopLanguage, firstStartFollowsTheDesktopWhenItIsOneOfOurs) {
    const LanguageCase cases[] = {
        {nullptr, nullptr, "hi_IN.UTF-8", "hi"},
        {nullptr, nullptr, "mr_IN", "mr"},
        {nullptr, nullptr, "gu_IN.UTF-8@latin", "gu"},
        {nullptr, nullptr, "ur_PK.UTF-8", "ur"},
        {nullptr, nullptr, "pa_IN.UTF-8", "pa"},
        {nullptr, nullptr, "de_DE.UTF-8", "en"},
        {nullptr, nullptr, nullptr, "en"},
        {"de:ur:hi", nullptr, "de_DE.UTF-8", "ur"}, // the first of ours in the list of choices
        {"fr", nullptr, "pa_IN.UTF-8", "pa"},
        {nullptr, "gu_IN.UTF-8", "hi_IN.UTF-8", "gu"}, // LC_ALL before LANG
        {"hi", "C", nullptr, "en"},                    // the C locale turns LANGUAGE off
    };
    for (const LanguageCase& c : cases) {
        // A null pointer must not go into a std::string, so "-" marks an unset variable in the
        // trace.
        SCOPED_TRACE(std::string(c.language ? c.language : "-") + " " + (c.lcAll ? c.lcAll : "-") + " " +
                     (c.lang ? c.lang : "-"));
        setOrUnset("LANGUAGE", c.language);
        setOrUnset("LC_ALL", c.lcAll);
        // LC_MESSAGES ranks between LC_ALL and LANG, so a value left over from the tester's own
        // session would beat the LANG of the case.
        qunsetenv("LC_MESSAGES");
        setOrUnset("LANG", c.lang);
        EXPECT_EQ(LocaleService::desktopLanguage(), QString::fromLatin1(c.expected));
        // Drops what the previous case left behind, so init() finds no stored choice and has to
        // ask the desktop.
        test_util::freshState();
        test_util::run(LocaleService::instance().init());
        EXPECT_EQ(LocaleService::instance().locale(), QString::fromLatin1(c.expected));
        EXPECT_FALSE(Platform::instance().preferences().getString(pref_keys::localeCode).has_value())
            << "the desktop's choice is not stored";
    }
}

TEST_F(DesktopLanguage, aStoredChoiceAlwaysWins) {
    qputenv("LANG", "hi_IN.UTF-8");
    qunsetenv("LANGUAGE");
    qunsetenv("LC_ALL");
    // The desktop says Hindi, so neither value can come from there and a match shows that the
    // stored one was used. It has to be written before init() runs.
    for (const char* stored : {"en", "ur"}) {
        auto& prefs = test_util::freshState();
        ASSERT_TRUE(prefs.setString(pref_keys::localeCode, QString::fromLatin1(stored)));
        test_util::run(LocaleService::instance().init());
        EXPECT_EQ(LocaleService::instance().locale(), QString::fromLatin1(stored));
    }
}
