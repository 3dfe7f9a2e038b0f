// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/platform.h"
#include "services/auth_service.h"
#include "services/profile_service.h"
#include "support/fresh_state.h"
#include "support/test_util.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// Checks the profile service against an in-memory preferences store and a recorder of outgoing
// changes. SetUp resets the shared state and hooks the static observer of AuthService, so patches
// announced during a test collect in sent. The fixture tests write through the ProfileService
// singleton, then compare what name() and avatar() read back, the raw stored keys and the recorded
// patches. The avatar picture list is checked apart, without the fixture.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        prefs = &test_util::freshState();
        AuthService::suppressCloudSync = false;
        AuthService::syncObserver = [this](const AuthService::ProfilePatch& p) { sent.append(p); };
    }
    void TearDown() override {
        // The observer is static but captures this fixture, so it must be dropped before the
        // fixture dies; a later patch would otherwise append to a destroyed list.
        AuthService::syncObserver = nullptr;
        AuthService::suppressCloudSync = false;
    }
    static ProfileService& profile() { return ProfileService::instance(); }
    QString name() { return test_util::run(profile().getName()); }
    int avatar() { return test_util::run(profile().getAvatar()); }

    MemoryPreferencesStore* prefs = nullptr;
    QList<AuthService::ProfilePatch> sent;
};

} // namespace

TEST_F(ProfileTest, namesAreTrimmedAndNeverEmpty) {
    EXPECT_EQ(name(), QStringLiteral("Tembro User"));
    // Trimming covers tabs and line breaks but keeps inner spaces, so "\tRavi K\n" becomes "Ravi
    // K". A name with nothing left is stored as the default text itself, not as an empty string.
    const std::pair<const char*, const char*> cases[] = {
        {"  Asha  ", "Asha"}, {"   ", "Tembro User"}, {"", "Tembro User"}, {"\tRavi K\n", "Ravi K"}};
    for (const auto& [given, stored] : cases) {
        SCOPED_TRACE(given);
        test_util::run(profile().setName(QString::fromUtf8(given)));
        EXPECT_EQ(*prefs->getString(QStringLiteral("profile_name")), QString::fromUtf8(stored));
        EXPECT_EQ(name(), QString::fromUtf8(stored));
        // Fatal on purpose: last() on an empty list is undefined.
        ASSERT_FALSE(sent.isEmpty());
        EXPECT_EQ(sent.last().displayName, QString::fromUtf8(stored));
        EXPECT_FALSE(sent.last().avatarIndex);
    }
}

TEST_F(ProfileTest, avatarIsStoredAsGivenAndSynced) {
    EXPECT_EQ(avatar(), 0);
    test_util::run(profile().setAvatar(11));
    EXPECT_EQ(*prefs->getInt(QStringLiteral("profile_avatar")), 11);
    EXPECT_EQ(avatar(), 11);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].avatarIndex, 11);
    EXPECT_FALSE(sent[0].displayName);
}

TEST_F(ProfileTest, nothingIsSentWhenSuppressedOrAskedNotTo) {
    test_util::run(profile().setName(QStringLiteral("A"), false));
    test_util::run(profile().setAvatar(3, false));
    // The first two calls opt out by argument, the next two by this global flag. Both ways silence
    // the sync but still store locally, as "B" and 4 show below.
    AuthService::suppressCloudSync = true;
    test_util::run(profile().setName(QStringLiteral("B")));
    test_util::run(profile().setAvatar(4));
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(name(), QStringLiteral("B"));
    EXPECT_EQ(avatar(), 4);
}

TEST_F(ProfileTest, resetGivesDefaultsAndSendsNothing) {
    test_util::run(profile().setName(QStringLiteral("Asha"), false));
    // Written with sync off, so sent is still empty when the reset runs and an entry in it could
    // come only from resetProfile().
    test_util::run(profile().setAvatar(9, false));
    test_util::run(profile().resetProfile());
    EXPECT_EQ(name(), QStringLiteral("Tembro User"));
    EXPECT_EQ(avatar(), 0);
    EXPECT_FALSE(prefs->containsKey(QStringLiteral("profile_name")));
    EXPECT_TRUE(sent.isEmpty());
}

TEST(AvatarAssetsTest, sixteenSquarePicturesInIndexOrder) {
    const QStringList& assets = ProfileService::avatarAssets();
    ASSERT_EQ(assets.size(), 16);
    EXPECT_EQ(assets[0], QStringLiteral("assets/avatars/boy_01.png"));
    EXPECT_EQ(assets[7], QStringLiteral("assets/avatars/boy_08.png"));
    EXPECT_EQ(assets[8], QStringLiteral("assets/avatars/girl_01.png"));
    EXPECT_EQ(assets[15], QStringLiteral("assets/avatars/girl_08.png"));
    for (const QString& asset : assets) {
        SCOPED_TRACE(asset.toStdString());
        const QImage image(QStringLiteral(":/") + asset);
        // A null image reports 0 by 0 and would pass the square check below.
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), image.height());
    }
    EXPECT_EQ(ProfileService::avatarSource(9), QStringLiteral("qrc:/assets/avatars/girl_02.png"));
    // Index 9 is the second girl because the girls start at 8; 99 lies past the end and falls back
    // to the first picture.
    EXPECT_EQ(ProfileService::avatarSource(99), QStringLiteral("qrc:/assets/avatars/boy_01.png"));
}
