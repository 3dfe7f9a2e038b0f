// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop_motion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gio/gio.h>

namespace {

// Tracks whether the desktop asks for less motion, from GNOME's animation switch or KDE's
// animation factor; either one is enough. The constructor hooks up both sources, and a GSettings
// signal or file-watcher event then leads to _refresh, which works out the answer again and emits
// changed only when it differs.
constexpr const char* gnomeSchema = "org.gnome.desktop.interface";
constexpr const char* gnomeKey = "enable-animations";

} // namespace

struct DesktopMotionSetting::GnomeSetting {
    GSettings* settings = nullptr;
    gulong handler = 0;
    // Disconnects first, because the handler holds a raw pointer to the owner and the settings
    // object may have other references.
    ~GnomeSetting() {
        g_signal_handler_disconnect(settings, handler);
        g_object_unref(settings);
    }
};

DesktopMotionSetting::DesktopMotionSetting(QObject* parent, GSettingsBackend* gnomeBackend)
    : QObject(parent) {
    // Only with the schema installed: asking GSettings for an unknown schema aborts the process.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, gnomeSchema, TRUE) : nullptr;
    // Reading a key the schema lacks would abort as well. Without the key _gnome stays null, and
    // only KDE's file counts.
    if (schema && g_settings_schema_has_key(schema, gnomeKey)) {
        _gnome = std::make_unique<GnomeSetting>();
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
        // Watch first, read second: a write between the two then raises another event instead of
        // being missed.
        _watchKde();
        _refresh();
    });
    // KDE writes kdeglobals by replacing the file: the folder tells when it appears again.
    connect(&_kdeWatcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        _watchKde();
        _refresh();
    });
    _watchKde();
    // Must follow the signal connection: GSettings reports changes only for a key that was read
    // while a handler was connected.
    _refresh();
}

DesktopMotionSetting::~DesktopMotionSetting() = default;

QString DesktopMotionSetting::kdeGlobalsPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("kdeglobals"));
}

bool DesktopMotionSetting::kdeAsksForLessMotion(const QString& text) {
    bool inKde = false;
    bool reduced = false;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Only the exact header counts, so a nested group such as "[KDE][Other]" ends the
            // section.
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
        key = key.left(key.indexOf(QLatin1Char('[')) < 0 ? key.size() : key.indexOf(QLatin1Char('[')));
        if (key != QLatin1String("AnimationDurationFactor"))
            continue;
        bool ok = false;
        const double factor = line.mid(eq + 1).trimmed().toDouble(&ok);
        // A factor of 0 gives true, while 0.5 or text that is no number gives false. A later entry
        // replaces an earlier one.
        reduced = ok && factor == 0.0;
    }
    return reduced;
}

// Runs again after each event, since the watcher drops a file that is removed or replaced. Paths
// that do not exist yet are skipped.
void DesktopMotionSetting::_watchKde() {
    const QString dir = QFileInfo(_kdePath).absolutePath();
    if (QFileInfo::exists(dir) && !_kdeWatcher.directories().contains(dir))
        _kdeWatcher.addPath(dir);
    if (QFileInfo::exists(_kdePath) && !_kdeWatcher.files().contains(_kdePath))
        _kdeWatcher.addPath(_kdePath);
}

void DesktopMotionSetting::_refresh() {
    bool reduced = _gnome && !g_settings_get_boolean(_gnome->settings, gnomeKey);
    QFile kde(_kdePath);
    if (!reduced && kde.open(QIODevice::ReadOnly))
        reduced = kdeAsksForLessMotion(QString::fromUtf8(kde.readAll()));
    // The folder watch also fires for unrelated files, so an unchanged answer stops here.
    if (reduced == _reduced)
        return;
    _reduced = reduced;
    Q_EMIT changed();
}
