// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/song.h"
#include "platform/latest_request.h"
#include "screens/song_list_model.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstdint>

/**
 * @brief The radio tab: the most clicked stations at first, a genre chip or a search by name, and
 * playing a station with the whole shown list as the queue (so next and previous walk the list).
 *
 * Lists come from RadioService. When loads overlap, only the latest request's answer is shown; an
 * older answer arriving later is dropped. The state outlives tab switches; the view makes it once.
 */
class RadioScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// Whether the tab is on screen. The popular list first loads when it is first shown, so a tab
    /// nobody opens fetches nothing.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    /// The error as the user reads it, in the current language; empty without an error.
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    /// Which chip was pressed last (lit while its list loads): 0 the popular chip, 1 … 8 a genre, -1 a
    /// search.
    Q_PROPERTY(int activeChip READ activeChip NOTIFY changed)
    Q_PROPERTY(SongListModel* stations READ stationsModel CONSTANT)
    Q_PROPERTY(int playCounter READ playCounter NOTIFY playCounterChanged)
    /// The chips in order: objects with "tag" (empty for the popular chip) and "labelKey".
    Q_PROPERTY(QVariantList chips READ chips CONSTANT)

public:
    /// The genre tags, in chip order after the popular chip.
    static const QStringList& genreTags();

    explicit RadioScreenState(QObject* parent = nullptr);
    ~RadioScreenState() override;

    bool shown() const { return _shown; }
    void setShown(bool shown);
    QString searchText() const { return _searchText; }
    void setSearchText(const QString& text);
    bool loading() const { return _loading; }
    bool hasError() const { return !_errorKey.isEmpty(); }
    QString errorKey() const { return _errorKey; }
    /// The error as the user reads it in the current language; empty without one.
    QString errorText() const;
    int activeChip() const { return _activeChip; }
    SongListModel* stationsModel() { return &_stations; }
    QList<Song> stations() const { return _stations.songs(); }
    int playCounter() const { return _playCounter; }
    QVariantList chips() const;
    /// Loads running now (tests wait for none).
    int loadsRunning() const { return _loadsRunning; }

    /// The popular chip and the retry button.
    Q_INVOKABLE void loadPopular();
    /// A genre chip: the search field is cleared and that tag's stations are shown.
    Q_INVOKABLE void selectTag(const QString& tag);
    /// The search field was submitted (or its button pressed) with @p text.
    Q_INVOKABLE void search(const QString& text);
    /// A tap (or Enter) on row @p index: plays the shown list from that station.
    Q_INVOKABLE void play(int index);
    /// Adds a station by its stream (or .m3u / .pls playlist) address and says how it went.
    Q_INVOKABLE void addStation(const QString& address);
    /// The details of the station at row @p index: "title", "address", "codec", "bitrate" (text, empty
    /// when unknown), "country", "language", "tags" and "homepage".
    Q_INVOKABLE QVariantMap detailsFor(int index) const;
    /// Plays the added stations from @p index.
    Q_INVOKABLE void playMyStation(int index);
    QCoro::Task<> _addStation(QString address);

    QCoro::Task<> _loadPopular();
    QCoro::Task<> _byTag(QString tag);
    QCoro::Task<> _search(QString text);
    QCoro::Task<> _play(int index);

Q_SIGNALS:
    void changed();
    void shownChanged();
    void searchTextChanged();
    void playCounterChanged();
    /// Emitted after each load that was shown (or found stale).
    void loadFinished();

private:
    enum class ListKind { popular, tag, search };
    QCoro::Task<> _load(ListKind kind, QString argument, int chip);

    bool _shown = false;
    bool _started = false;
    QString _searchText;
    bool _loading = true;
    QString _errorKey;
    QVariantMap _errorArgs;
    int _activeChip = 0;
    int _playCounter = 0;
    int _loadsRunning = 0;
    SongListModel _stations;
    /// An answer is shown only when no newer list request was made.
    LatestRequest _listRequest;
    LatestRequest _playRequest;
};
