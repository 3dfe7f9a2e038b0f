// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

/// The main navigation: which of the three sections (home, studio, settings) is shown.
class MainNavigationState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int selectedSection READ selectedSection WRITE select NOTIFY selectedSectionChanged)
    Q_PROPERTY(QVariantList sections READ sections CONSTANT)

public:
    static constexpr int sectionCount = 3;

    using QObject::QObject;

    int selectedSection() const { return _selected; }
    /// Selects section @p index (0 … 2) with a light haptic tap; other indexes are ignored.
    Q_INVOKABLE void select(int index);
    /**
     * @brief The back action: from the studio or the settings it returns to the home section.
     * @return true when it was used here; false on the home section, where back is the window's.
     */
    Q_INVOKABLE bool handleBack();
    /// Each section's object name, icon, label key, screen and view address, in order.
    QVariantList sections() const;

Q_SIGNALS:
    void selectedSectionChanged();

private:
    int _selected = 0;
};
