// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/album_list_model.h"
#include "screens/folder_list_model.h"
#include "screens/song_list_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <functional>
#include <memory>

namespace {

/// Collects what QAbstractItemModelTester reports (as warnings of its own category) while it lives.
class ModelTesterReports {
public:
    // Starts each life with an empty report list and puts its own handler in front of the current
    // one. Lives must not overlap: a second instance would save this same handler as the previous
    // one, and forwarding a message would then call itself without end.
    ModelTesterReports() {
        _reports().clear();
        _previous() = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
                // The category is compared by its text, after a null check. Messages of other
                // categories go on to the earlier handler, so unrelated warnings still show up.
                if (context.category && QByteArray(context.category) == "qt.modeltest")
                    _reports().append(text);
                else if (_previous())
                    _previous()(type, context, text);
            });
    }
    // Puts back the handler found at construction, so messages after this life no longer reach the
    // list.
    ~ModelTesterReports() { qInstallMessageHandler(_previous()); }
    QStringList reports() const { return _reports(); }

private:
    // Qt takes a plain function pointer as handler, so the lambda can capture nothing. The list
    // and the earlier handler therefore live in function statics that it can reach without an
    // object.
    static QStringList& _reports() {
        static QStringList all;
        return all;
    }
    static QtMessageHandler& _previous() {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
};

Song song(int64_t id, const QString& title, const QString& artist = QStringLiteral("<unknown>")) {
    return Song{.id = id, .title = title, .artist = artist, .data = QStringLiteral("/m/%1.mp3").arg(id)};
}

Album album(int64_t id, const QString& name, int64_t songs) {
    Album a;
    a.id = id;
    a.name = name;
    a.artist = QStringLiteral("Ana");
    a.songCount = songs;
    return a;
}

/// One of the list models, filled through its own setter with 0..n rows.
struct ModelCase {
    const char* name;
    // Hands the model out as its base type; fill casts it back down, so a model may only go to the
    // fill of the same case.
    std::function<std::unique_ptr<ListModelBase>()> make;
    std::function<void(ListModelBase&, int rows)> fill;
};

const std::vector<ModelCase>& modelCases() {
    static const std::vector<ModelCase> cases = {
        {"songs", [] { return std::make_unique<SongListModel>(); },
         [](ListModelBase& m, int rows) {
             QList<Song> songs;
             for (int i = 0; i < rows; ++i)
                 songs.append(song(i + 1, QStringLiteral("Song %1").arg(i)));
             // The cast is valid only because the model came from make of this same entry.
             static_cast<SongListModel&>(m).setSongs(songs);
         }},
        {"albums", [] { return std::make_unique<AlbumListModel>(); },
         [](ListModelBase& m, int rows) {
             QList<Album> albums;
             for (int i = 0; i < rows; ++i)
                 albums.append(album(i + 1, QStringLiteral("Album %1").arg(i), i));
             static_cast<AlbumListModel&>(m).setAlbums(albums);
         }},
        {"folders", [] { return std::make_unique<FolderListModel>(); },
         [](ListModelBase& m, int rows) {
             QList<FolderListModel::Folder> folders;
             for (int i = 0; i < rows; ++i)
                 folders.append({QStringLiteral("Folder %1").arg(i), i, QStringLiteral("/m/f%1").arg(i), {}});
             static_cast<FolderListModel&>(m).setFolders(folders);
         }},
    };
    return cases;
}

} // namespace

// Every model passes Qt's own consistency checks through fills that grow, shrink, keep and empty it,
// and says countChanged exactly when the number of rows changed.
TEST(ListModels, PassTheModelTesterAndNotifyCountChanges) {
    for (const ModelCase& c : modelCases()) {
        // Declared before the model and the tester, so it is destroyed after them and catches what
        // the tester says during its whole life.
        ModelTesterReports reports;
        std::unique_ptr<ListModelBase> model = c.make();
        QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Warning);
        // Both spies are attached before the first fill, so the step from zero to three rows is
        // counted too.
        QSignalSpy counts(model.get(), &ListModelBase::countChanged);
        QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
        int changes = 0;
        int before = 0;
        // The row counts cover growing, shrinking, staying equal and emptying. Starting from zero,
        // the number changes at 3, 5, 1, 0 and 2, so five countChanged signals are due for seven
        // fills.
        for (int rows : {3, 3, 5, 1, 0, 0, 2}) {
            c.fill(*model, rows);
            changes += rows != before ? 1 : 0;
            before = rows;
            EXPECT_EQ(model->count(), rows) << c.name;
            EXPECT_EQ(model->rowCount(), rows) << c.name;
            // Reads the count through the meta-object as well, by its property name rather than
            // the C++ getter.
            EXPECT_EQ(model->property("count").toInt(), rows) << c.name;
        }
        EXPECT_EQ(counts.size(), changes) << c.name;
        // Each fill resets the model, even one that leaves the number of rows as it was.
        EXPECT_EQ(resets.size(), 7) << c.name;

        // Rows outside the list, and any index with a parent, hold nothing.
        EXPECT_FALSE(model->data(model->index(0, 0).siblingAtRow(2), Qt::DisplayRole).isValid()) << c.name;
        EXPECT_FALSE(model->data(QModelIndex(), Qt::DisplayRole).isValid()) << c.name;
        // The list is flat: a row has no children, although the model itself has rows.
        EXPECT_EQ(model->rowCount(model->index(0, 0)), 0) << c.name;
        // The last fill left two rows, so row 1 is the last valid one and row 2 is just past the
        // end.
        EXPECT_TRUE(model->data(model->index(1, 0), Qt::DisplayRole).isValid()) << c.name;
        EXPECT_TRUE(reports.reports().isEmpty())
            << c.name << ": " << reports.reports().join(u'\n').toStdString();
    }
}

TEST(ListModels, RolesGiveEachRowsValues) {
    SongListModel songs;
    QAbstractItemModelTester songTester(&songs, QAbstractItemModelTester::FailureReportingMode::Warning);
    auto source = std::make_shared<const QList<Song>>(
        QList<Song>{song(1, QStringLiteral("One"), QStringLiteral("Ana")), song(2, QStringLiteral("Two")),
                    song(3, QStringLiteral("Three"), QStringLiteral("Bo"))});
    // The second argument picks and orders positions in the source: row 0 shows source[2],
    // "Three", and row 1 shows source[0], "One". Song "Two" is not shown.
    songs.setRows(source, {2, 0});
    const QModelIndex first = songs.index(0);
    EXPECT_EQ(first.data(SongListModel::TitleRole).toString(), QStringLiteral("Three"));
    EXPECT_EQ(first.data(Qt::DisplayRole).toString(), QStringLiteral("Three"));
    EXPECT_EQ(first.data(SongListModel::SongIdRole).toLongLong(), 3);
    EXPECT_EQ(first.data(SongListModel::SongRole).value<Song>().id, 3);
    EXPECT_EQ(songs.index(1).data(SongListModel::ArtistRole).toString(), QStringLiteral("Ana"));
    EXPECT_EQ(songs.index(0).data(SongListModel::DisplayArtistRole).toString(), QStringLiteral("Bo"));

    // A new version of the source of the same length changes the rows in place, not by a reset.
    QSignalSpy resets(&songs, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&songs, &QAbstractItemModel::dataChanged);
    // The source is shared as const, so the change is made on a copy. Index 2 is edited because
    // row 0 shows it; the row selection {2, 0} stays in force across updateSource.
    auto renamed = std::make_shared<QList<Song>>(*source);
    (*renamed)[2].title = QStringLiteral("Third");
    songs.updateSource(renamed);
    EXPECT_EQ(resets.size(), 0);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(songs.index(0).data(SongListModel::TitleRole).toString(), QStringLiteral("Third"));

    AlbumListModel albums;
    QAbstractItemModelTester albumTester(&albums, QAbstractItemModelTester::FailureReportingMode::Warning);
    albums.setAlbums({album(9, QStringLiteral("Live"), 4)});
    const QModelIndex a = albums.index(0);
    EXPECT_EQ(a.data(AlbumListModel::AlbumIdRole).toLongLong(), 9);
    EXPECT_EQ(a.data(AlbumListModel::DisplayNameRole).toString(), QStringLiteral("Live"));
    EXPECT_EQ(a.data(AlbumListModel::DisplayArtistRole).toString(), QStringLiteral("Ana"));
    EXPECT_EQ(a.data(AlbumListModel::SongCountRole).toLongLong(), 4);
    EXPECT_EQ(a.data(AlbumListModel::AlbumRole).value<Album>().id, 9);

    FolderListModel folders;
    QAbstractItemModelTester folderTester(&folders, QAbstractItemModelTester::FailureReportingMode::Warning);
    // The key is left empty on purpose: KeyRole then falls back to the folder name.
    folders.setFolders({{QStringLiteral("Live"), 2, QString(), QStringLiteral("Band")}});
    const QModelIndex f = folders.index(0);
    EXPECT_EQ(f.data(FolderListModel::NameRole).toString(), QStringLiteral("Live"));
    EXPECT_EQ(f.data(FolderListModel::SongCountRole).toInt(), 2);
    EXPECT_EQ(f.data(FolderListModel::KeyRole).toString(), QStringLiteral("Live"))
        << "no key: the name opens it";
    EXPECT_EQ(f.data(FolderListModel::ParentRole).toString(), QStringLiteral("Band"));
    // The role is exposed under a name that differs from its enumerator, so code that binds by
    // name depends on this exact text.
    EXPECT_EQ(folders.roleNames().value(FolderListModel::ParentRole), QByteArray("parentFolder"));
}
