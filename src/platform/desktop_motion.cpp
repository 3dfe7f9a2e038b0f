// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop_motion.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gio/gio.h>

namespace {

// Works out whether the desktop asks for less motion, and which colour scheme it prefers, and
// signals when either changes. Motion has three sources: the settings portal over D-Bus, GNOME's
// GSettings key and KDE's kdeglobals file. Their change notices end in _refresh(), which lets a
// portal value win and otherwise combines the two local sources. The constructor reads the local
// ones at once and the portal's answers arrive later through the event loop. The colour scheme
// comes from the portal alone and bypasses _refresh().
constexpr const char* gnomeSchema = "org.gnome.desktop.interface";
constexpr const char* gnomeKey = "enable-animations";

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString kKdeNamespace = QStringLiteral("org.kde.kdeglobals.KDE");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");

/// A variant as the portal sends it: Read wraps the value in one more variant than ReadOne.
QVariant unwrapped(QVariant v) {
    // A Read reply takes two passes, a ReadOne reply one, and a plain value none, so callers need
    // not know which method answered.
    while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    return v;
}

} // namespace

// Owns the GSettings object and its signal connection; both must be set before it is destroyed.
// The handler carries a raw pointer to the DesktopMotionSetting, so it is disconnected before the
// reference is given up.
struct DesktopMotionSetting::GnomeSetting {
    GSettings* settings = nullptr;
    gulong handler = 0;
    ~GnomeSetting() {
        g_signal_handler_disconnect(settings, handler);
        g_object_unref(settings);
    }
};

DesktopMotionSetting::DesktopMotionSetting(QObject* parent, GSettingsBackend* gnomeBackend,
                                           QDBusConnection bus)
    : QObject(parent), _bus(std::move(bus)) {
    // Only with the schema installed: asking GSettings for an unknown schema aborts the process.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, gnomeSchema, TRUE) : nullptr;
    // The key is checked too, because GSettings also aborts when a key missing from the schema is
    // read.
    if (schema && g_settings_schema_has_key(schema, gnomeKey)) {
        _gnome = std::make_unique<GnomeSetting>();
        // A null backend selects the default one. The settings object keeps its own reference to
        // the schema, so the one from the lookup can be released below.
        _gnome->settings = g_settings_new_full(schema, gnomeBackend, nullptr);
        // GLib delivers the change on the main context, which Qt's event loop runs on Linux.
        _gnome->handler =
            g_signal_connect_swapped(_gnome->settings, "changed::enable-animations",
                                     G_CALLBACK(+[](DesktopMotionSetting* self) { self->_refresh(); }), this);
    }
    if (schema)
        g_settings_schema_unref(schema);

    _kdePath = kdeGlobalsPath();
    connect(&_kdeWatcher, &QFileSystemWatcher::fileChanged, this, [this] {
        // Qt stops watching a file once it is removed or replaced, so the path has to be added
        // again or later edits would go unseen.
        _watchKde();
        _refresh();
    });
    // KDE writes kdeglobals by replacing the file: the folder tells when it appears again.
    connect(&_kdeWatcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        _watchKde();
        _refresh();
    });
    _watchKde();
    // Must follow the signal connection above: GSettings reports changes only for a key that was
    // read while a handler was connected. A changed() sent from here has no outside listener yet,
    // so the creator has to read the state itself.
    _refresh();

    if (_bus.isConnected()) {
        // Subscribed before the questions below, so a change made in between is not missed. The
        // slot is found by its name as text, so renaming it breaks this without a compile error.
        _bus.connect(kPortal, kPortalPath, kSettings, QStringLiteral("SettingChanged"), this,
                     SLOT(_onPortalSetting(QDBusMessage)));
        // This key and KDE's factor both set _portalReduced, so the value that arrives last holds.
        _askPortal(QString::fromLatin1(gnomeSchema), QString::fromLatin1(gnomeKey));
        _askPortal(kKdeNamespace, QStringLiteral("AnimationDurationFactor"));
        _askPortal(kAppearance, QStringLiteral("color-scheme"));
    }
}

// Defined here because the unique_ptr needs the complete GnomeSetting to delete it.
DesktopMotionSetting::~DesktopMotionSetting() = default;

void DesktopMotionSetting::_askPortal(const QString& nameSpace, const QString& key, bool readOne) {
    // ReadOne came with version 2 of the portal; older ones answer Read only.
    QDBusMessage call = QDBusMessage::createMethodCall(
        kPortal, kPortalPath, kSettings, readOne ? QStringLiteral("ReadOne") : QStringLiteral("Read"));
    call << nameSpace << key;
    // Asynchronous, so a slow portal does not block start-up; after 3 seconds the call ends as an
    // error. Being a child of this object, the watcher goes with it and no late reply reaches a
    // deleted object.
    auto* watcher = new QDBusPendingCallWatcher(_bus.asyncCall(call, 3000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, nameSpace, key, readOne] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            _takePortalValue(nameSpace, key, unwrapped(reply.arguments().first()));
            return;
        }
        // The second attempt passes false, so this condition cannot hold again and there is at
        // most one retry.
        if (readOne && reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
            _askPortal(nameSpace, key, false);
        // Any other answer (no portal, a key it does not know): GSettings and kdeglobals decide.
    });
}

void DesktopMotionSetting::_onPortalSetting(const QDBusMessage& message) {
    const QVariantList args = message.arguments();
    // The signal carries namespace, key and value; a message of another shape is ignored.
    if (args.size() == 3)
        _takePortalValue(args[0].toString(), args[1].toString(), unwrapped(args[2]));
}

void DesktopMotionSetting::_takePortalValue(const QString& nameSpace, const QString& key,
                                            const QVariant& value) {
    if (nameSpace == QLatin1String(gnomeSchema) && key == QLatin1String(gnomeKey)) {
        // The key says that animations are enabled, the field that they are reduced, hence the
        // negation.
        _portalReduced = !value.toBool();
        _refresh();
    } else if (nameSpace == kKdeNamespace && key == QLatin1String("AnimationDurationFactor")) {
        bool ok = false;
        const double factor = value.toDouble(&ok);
        if (ok) {
            // Only exactly 0 counts as reduced: 0.5 merely shortens animations. A value that is no
            // number leaves the previous answer in place.
            _portalReduced = factor == 0.0;
            _refresh();
        }
    } else if (nameSpace == kAppearance && key == QLatin1String("color-scheme")) {
        const uint scheme = value.toUInt();
        // 0, unknown numbers and values that do not convert all end as no preference.
        const ColorScheme now = scheme == 1   ? ColorScheme::dark
                                : scheme == 2 ? ColorScheme::light
                                              : ColorScheme::noPreference;
        if (now != _colorScheme) {
            _colorScheme = now;
            Q_EMIT colorSchemeChanged();
        }
    }
}

QString DesktopMotionSetting::kdeGlobalsPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("kdeglobals"));
}

// Reads just the [KDE] group of the INI text. The last matching entry decides: a factor of 0
// followed by one of 1 gives false, and so does an entry that is no number.
bool DesktopMotionSetting::kdeAsksForLessMotion(const QString& text) {
    bool inKde = false;
    bool reduced = false;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Any other group header ends the group, including a nested one such as "[KDE][x]".
            inKde = line == QLatin1String("[KDE]");
            continue;
        }
        if (!inKde)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        // A key may carry KDE's flags ("AnimationDurationFactor[$i]").
        QString key = line.left(eq).trimmed();
        // In the example the bracket is at 23, so the first 23 characters remain, which is the
        // bare key.
        key = key.left(key.indexOf(QLatin1Char('[')) < 0 ? key.size() : key.indexOf(QLatin1Char('[')));
        if (key != QLatin1String("AnimationDurationFactor"))
            continue;
        bool ok = false;
        const double factor = line.mid(eq + 1).trimmed().toDouble(&ok);
        reduced = ok && factor == 0.0;
    }
    return reduced;
}

// Adds only paths that exist and are not yet watched, so it can run after every notice. While the
// file is missing, the folder watch reports its creation.
void DesktopMotionSetting::_watchKde() {
    const QString dir = QFileInfo(_kdePath).absolutePath();
    if (QFileInfo::exists(dir) && !_kdeWatcher.directories().contains(dir))
        _kdeWatcher.addPath(dir);
    if (QFileInfo::exists(_kdePath) && !_kdeWatcher.files().contains(_kdePath))
        _kdeWatcher.addPath(_kdePath);
}

void DesktopMotionSetting::_refresh() {
    bool reduced = false;
    // Once the portal has given a usable motion value, the local sources are no longer consulted.
    if (_portalReduced) {
        reduced = *_portalReduced;
    } else {
        reduced = _gnome && !g_settings_get_boolean(_gnome->settings, gnomeKey);
        QFile kde(_kdePath);
        // Either desktop's setting is enough, so the file is read only when GNOME's did not
        // already ask for less motion. A missing file counts as no request.
        if (!reduced && kde.open(QIODevice::ReadOnly))
            reduced = kdeAsksForLessMotion(QString::fromUtf8(kde.readAll()));
    }
    // Several sources may report the same change; listeners hear of it once. A factor going from 1
    // to 0.5 sends nothing.
    if (reduced == _reduced)
        return;
    // Stored before the signal, so a slot that asks for the state gets the new one.
    _reduced = reduced;
    Q_EMIT changed();
}
