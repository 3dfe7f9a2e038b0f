// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/folder_list_model.h"

// Serves the library's folder cards to QML, replacing the whole list inside resetRows and
// answering one role of one row at a time.
void FolderListModel::setFolders(QList<Folder> folders) {
    resetRows([&] { _folders = std::move(folders); });
}

QVariant FolderListModel::rowData(int row, int role) const {
    const Folder& folder = _folders[row];
    switch (role) {
    case NameRole:
    case Qt::DisplayRole:
        return folder.name;
    case SongCountRole:
        return folder.songCount;
    case KeyRole:
        // A card made without a key is opened by its name, so QML gets a usable key either way.
        return folder.key.isEmpty() ? folder.name : folder.key;
    case ParentRole:
        return folder.parent;
    default:
        return {};
    }
}

QHash<int, QByteArray> FolderListModel::roleNames() const {
    return {{NameRole, "name"}, {SongCountRole, "songCount"}, {KeyRole, "key"}, {ParentRole, "parentFolder"}};
}
