// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/podcast_show.h"
#include "models/song.h"
#include "platform/latest_request.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstdint>

/**
 * @brief The podcasts tab: a search of the podcast directory ("music podcasts" at first) and opening
 * a show, which fetches its episodes behind a progress dialog and then asks the view for the episodes
 * page.
 *
 * Only the latest search's answer is shown: an older search that answers late is dropped, so the list
 * always belongs to the text in the field. The state outlives tab switches; the view makes it once.
 */
class PodcastsScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// Whether the tab is on screen; the first search runs when it is first shown.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    /// The error as the user reads it, in the current language; empty without an error.
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    /// The shows listed: maps with "id", "title", "artistName", "artworkUrl" and "artworkId".
    Q_PROPERTY(QVariantList shows READ showsVariant NOTIFY changed)
    /// A show's episodes are being fetched (the view shows a modal progress dialog).
    Q_PROPERTY(bool opening READ opening NOTIFY openingChanged)

public:
    static constexpr const char* kFirstQuery = "music podcasts";

    explicit PodcastsScreenState(QObject* parent = nullptr);
    ~PodcastsScreenState() override;

    bool shown() const { return _shown; }
    void setShown(bool shown);
    QString searchText() const { return _searchText; }
    void setSearchText(const QString& text);
    bool loading() const { return _loading; }
    bool hasError() const { return !_errorKey.isEmpty(); }
    QString errorKey() const { return _errorKey; }
    QString errorText() const;
    QList<PodcastShow> shows() const { return _shows; }
    QVariantList showsVariant() const;
    bool opening() const { return _opening; }
    /// Searches running now (tests wait for none).
    int searchesRunning() const { return _searchesRunning; }

    /// The search field was submitted (or its button pressed) with @p text.
    Q_INVOKABLE void search(const QString& text);
    /// The button under an error: searches "music", whatever the field holds.
    Q_INVOKABLE void retry();
    /// A tap on show row @p index.
    Q_INVOKABLE void openShow(int index);
    /// A tap on the subscribed show at @p index of "My shows": all its episodes, from the last refresh
    /// (its feed is read first when it never was).
    Q_INVOKABLE void openSubscribed(int index);

    /// The file dialog, then the subscriptions of the chosen OPML files.
    Q_INVOKABLE void importOpml();
    /// Files dropped on the tab (local addresses; others are ignored).
    Q_INVOKABLE void importDropped(const QList<QUrl>& urls);
    /// The save dialog, then every subscription written as OPML.
    Q_INVOKABLE void exportOpml();
    /// The answer to replaceRequested: write over the existing file, or leave it.
    Q_INVOKABLE void answerReplace(bool replace);
    /// Whether a dropped address is one this tab takes (an .opml or .xml file).
    Q_INVOKABLE bool acceptsDrop(const QList<QUrl>& urls) const;

    QCoro::Task<> importOpmlFiles(QStringList paths);
    /// Writes the subscriptions to @p path; answers whether it did.
    bool exportTo(const QString& path);

    QCoro::Task<> _search(QString text);
    QCoro::Task<> _openShow(PodcastShow show);
    QCoro::Task<> _openSubscribed(PodcastShow show);

    /// The artwork cache key of a show's cover.
    static int64_t showArtworkId(const PodcastShow& show);

Q_SIGNALS:
    void changed();
    void shownChanged();
    void searchTextChanged();
    void openingChanged();
    /// The episodes of @p show are in: the view opens the episodes page with them (Song values).
    void showOpened(QVariantMap show, QVariantList episodes);
    /// Emitted after each search that was shown (or found stale).
    void searchFinished();
    /// The chosen export file exists: the view asks before it is replaced.
    void replaceRequested(QString fileName);

private:
    void setOpening(bool opening);
    /// Hands @p episodes of @p show to the view, which opens the episodes page.
    void _emitOpened(const PodcastShow& show, const QList<Song>& episodes);

    bool _shown = false;
    bool _started = false;
    QString _searchText;
    bool _loading = true;
    QString _errorKey;
    QList<PodcastShow> _shows;
    bool _opening = false;
    int _searchesRunning = 0;
    QString _pendingExport;
    /// An answer is shown only when no newer search was made.
    LatestRequest _searchRequest;
    Lifetime _lifetime;
};

/// The map form of a show that the views and the episodes page pass around.
QVariantMap podcastShowToMap(const PodcastShow& show);
PodcastShow podcastShowFromMap(const QVariantMap& map);
