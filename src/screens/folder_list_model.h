// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "screens/list_model_base.h"

#include <QList>
#include <QString>

/// The folder cards of the library: each folder's name, how many songs it holds, the key that opens it
/// and, where another folder has the same name, the folder it is in; in map order.
class FolderListModel : public ListModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the library state")

public:
    struct Folder {
        QString name;
        int songCount = 0;
        QString key;
        QString parent; ///< empty unless another folder has the same name
    };
    enum Role { NameRole = Qt::UserRole + 1, SongCountRole, KeyRole, ParentRole };

    explicit FolderListModel(QObject* parent = nullptr) : ListModelBase(parent) {}

    void setFolders(QList<Folder> folders);
    const QList<Folder>& folders() const { return _folders; }
    int count() const override { return int(_folders.size()); }

    QHash<int, QByteArray> roleNames() const override;

protected:
    QVariant rowData(int row, int role) const override;

private:
    QList<Folder> _folders;
};
