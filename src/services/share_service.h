// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <cstdint>
#include <functional>

class QQuickItem;

/**
 * @brief Turns a share card into a PNG picture and hands it, with a text, to the share facility.
 *
 * The operations belong to the class; the one object exists so that tests can hear what was shared.
 * On the desktop sharing puts the text on the clipboard and shows the picture in the file manager.
 */
class ShareService : public QObject {
    Q_OBJECT
public:
    static ShareService& instance();

    /// Device pixels per logical pixel of the shared pictures.
    static constexpr double kImageScale = 3.0;
    static inline const QString kVibeDnaImageName = QStringLiteral("tembro_vibe_dna_card.png");
    static inline const QString kHolographicImageName = QStringLiteral("tembro_holographic_card.png");

    static QString storeLink();
    static QString vibeDnaShareText(int level, const QString& tierTitle, int64_t minutes);
    static QString holographicShareText(const QString& title, const QString& displayArtist);

    /// Renders @p key (with everything it shows: gradient, glow, text) at kImageScale and encodes it
    /// as PNG; empty when the item is no longer on screen or no picture can be made.
    static QCoro::Task<QByteArray> _capturePng(QPointer<QQuickItem> key);
    /// Writes @p png as @p fileName in the temporary folder and answers its path. A new file is made
    /// and renamed over the old name, so a link planted at that name is replaced, never followed.
    /// Throws when the file cannot be written.
    static QString _writeImage(const QString& fileName, const QByteArray& png);

    /// What a share handed over: the text, the picture's path (empty when the text went alone), and
    /// whether the share facility took it.
    struct Outcome {
        QString text;
        QString imagePath;
        bool ok = false;
    };

    /// Shares the statistics card @p key with its text. @p afterCapture runs once the picture has been
    /// taken (or could not be), so the dialog showing the card stays open until then.
    static QCoro::Task<Outcome> shareVibeDnaCardImage(QPointer<QQuickItem> key, int level, QString tierTitle,
                                                      int64_t minutes,
                                                      std::function<void()> afterCapture = {});
    /// Shares the now-playing card @p key with its text; @p afterCapture as above.
    static QCoro::Task<Outcome> shareHolographicCardImage(QPointer<QQuickItem> key, QString title,
                                                          QString displayArtist,
                                                          std::function<void()> afterCapture = {});

Q_SIGNALS:
    /// A share was handed over: @p imagePath is empty when only the text went.
    void shared(const QString& text, const QString& imagePath, bool ok);

private:
    ShareService() = default;
    static QCoro::Task<Outcome> _shareCard(QPointer<QQuickItem> key, QString text, QString fileName,
                                           std::function<void()> afterCapture);
};
