// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

/// What the share cards' dialogs do: share the card shown (closing the dialog once it is pictured and
/// saying in a snack bar what happened) and open the app's store page.
class ShareCardState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// The store page written out under the cards.
    Q_PROPERTY(QString storeLink READ storeLink CONSTANT)
    Q_PROPERTY(double imageScale READ imageScale CONSTANT)

public:
    explicit ShareCardState(QObject* parent = nullptr);

    QString storeLink() const;
    double imageScale() const;

    Q_INVOKABLE void shareVibeDnaCard(QQuickItem* card, int level, const QString& tierTitle, qint64 minutes,
                                      QObject* dialog);
    Q_INVOKABLE void shareHolographicCard(QQuickItem* card, const QString& title,
                                          const QString& displayArtist, QObject* dialog);
    Q_INVOKABLE void openStorePage();
};
