// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/folder_list_model.h"

void FolderListModel::setFolders(QList<Folder> folders) {
    const int before = count();
    beginResetModel();
    _folders = std::move(folders);
    endResetModel();
    if (count() != before)
        Q_EMIT countChanged();
}

int FolderListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant FolderListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const Folder& folder = _folders[index.row()];
    switch (role) {
    case NameRole:
    case Qt::DisplayRole:
        return folder.name;
    case SongCountRole:
        return folder.songCount;
    case KeyRole:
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
