// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/latest_request.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <cstdint>

/// The state behind an artwork slot: which picture to show for a song's or station's artwork address.
/// A web address is shown from the on-disk cache once fetched; a local song without one shows the cover
/// read from its file or folder, once its tags have been read; anything else, and any failure, shows
/// the placeholder.
class ArtworkState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 songId READ songId WRITE setSongId NOTIFY songIdChanged)
    Q_PROPERTY(QString artworkUrl READ artworkUrl WRITE setArtworkUrl NOTIFY artworkUrlChanged)
    /// The size the picture is drawn at, in device pixels (picks the size of a local cover).
    Q_PROPERTY(int pixelSize READ pixelSize WRITE setPixelSize NOTIFY pixelSizeChanged)
    /// The local picture to show; empty while none is (yet) available.
    Q_PROPERTY(QUrl source READ source NOTIFY sourceChanged)
    /// True unless a picture is available: the placeholder is shown meanwhile and after a failure.
    Q_PROPERTY(bool showPlaceholder READ showPlaceholder NOTIFY sourceChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
public:
    explicit ArtworkState(QObject* parent = nullptr);

    qint64 songId() const { return _songId; }
    void setSongId(qint64 id);
    QString artworkUrl() const { return _artworkUrl; }
    void setArtworkUrl(const QString& url);
    int pixelSize() const { return _pixelSize; }
    void setPixelSize(int pixels);
    QUrl source() const { return _source; }
    bool showPlaceholder() const { return _source.isEmpty(); }
    bool loading() const { return _loading; }

    /// The view could not decode the picture: show the placeholder instead.
    Q_INVOKABLE void pictureFailed();

Q_SIGNALS:
    void songIdChanged();
    void artworkUrlChanged();
    void pixelSizeChanged();
    void sourceChanged();
    void loadingChanged();

private:
    void _load();
    QCoro::Task<> _loadTask(QString address, RequestTicket ticket);
    void _setSource(const QUrl& source);
    void _setLoading(bool loading);

    qint64 _songId = 0;
    int _pixelSize = 0;
    QString _artworkUrl;
    QUrl _source;
    bool _loading = false;
    LatestRequest _loadRequest;
};
