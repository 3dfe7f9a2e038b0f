// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's animation and colour-scheme settings through the Settings portal, as a sandbox sees
// them: a fake portal on the private bus answers ReadOne (or, as older portals, only Read) and
// announces changes.
#include "platform/desktop_motion.h"
#include "support/fake_bus_service.h"
#include "support/test_util.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>

#include <gtest/gtest.h>

using test_util::spinUntil;

namespace {

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");

/// The portal's value for @p call, as GNOME's portal gives it; none for keys it does not know.
QVariant gnomeValue(const RecordedCall& call, bool animations) {
    const QString ns = call.arguments.value(0).toString();
    const QString key = call.arguments.value(1).toString();
    if (ns == QLatin1String("org.gnome.desktop.interface") && key == QLatin1String("enable-animations"))
        return animations;
    if (ns == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
        return uint(1);
    return {};
}

} // namespace

TEST(SettingsPortal, animationsAndColourSchemeComeFromThePortalFirst) {
    for (const bool readOne : {true, false}) {
        SCOPED_TRACE(readOne ? "ReadOne" : "Read only");
        QHash<QString, FakeBusService::Answer> answers;
        // Keys the portal does not know answer an error, as the real one does; the answer is a variant
        // (ReadOne) or a variant in a variant (Read).
        const auto answer = [readOne](const RecordedCall& call) {
            const QVariant v = gnomeValue(call, false);
            if (!v.isValid())
                return QVariantList{};
            const QDBusVariant once(v);
            return readOne ? QVariantList{QVariant::fromValue(once)}
                           : QVariantList{QVariant::fromValue(QDBusVariant(QVariant::fromValue(once)))};
        };
        answers.insert(readOne ? QStringLiteral("ReadOne") : QStringLiteral("Read"), answer);
        FakeBusService portal(kPortal, kPath, answers);
        ASSERT_TRUE(portal.registered());

        DesktopMotionSetting motion(nullptr, nullptr, QDBusConnection::sessionBus());
        ASSERT_TRUE(spinUntil([&] { return motion.portalAnswered(); }));
        EXPECT_TRUE(motion.reduced()) << "GNOME's animations are off";
        ASSERT_TRUE(
            spinUntil([&] { return motion.colorScheme() == DesktopMotionSetting::ColorScheme::dark; }));
        if (!readOne)
            EXPECT_FALSE(portal.calls(QStringLiteral("ReadOne")).isEmpty()) << "ReadOne was tried first";

        // The desktop turns animations back on: the portal says so and the player follows.
        QSignalSpy changed(&motion, &DesktopMotionSetting::changed);
        QDBusMessage signal = QDBusMessage::createSignal(
            kPath, QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.gnome.desktop.interface") << QStringLiteral("enable-animations")
               << QVariant::fromValue(QDBusVariant(true));
        ASSERT_TRUE(portal.connection().send(signal));
        ASSERT_TRUE(spinUntil([&] { return !motion.reduced(); }));
        EXPECT_EQ(changed.size(), 1);
    }
}

// KDE's portal gives the animation speed factor; 0 means no animations.
TEST(SettingsPortal, kdesAnimationFactorCounts) {
    FakeBusService portal(kPortal, kPath,
                          {{QStringLiteral("ReadOne"), [](const RecordedCall& call) {
                                if (call.arguments.value(0).toString() ==
                                    QLatin1String("org.kde.kdeglobals.KDE"))
                                    return QVariantList{QVariant::fromValue(QDBusVariant(0.0))};
                                return QVariantList{};
                            }}});
    DesktopMotionSetting motion(nullptr, nullptr, QDBusConnection::sessionBus());
    ASSERT_TRUE(spinUntil([&] { return motion.portalAnswered(); }));
    EXPECT_TRUE(motion.reduced());
    EXPECT_EQ(motion.colorScheme(), DesktopMotionSetting::ColorScheme::noPreference);
}
