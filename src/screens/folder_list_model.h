// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

/// The folder cards of the library: each folder's name, how many songs it holds, the key that opens it
/// and, where another folder has the same name, the folder it is in; in map order.
class FolderListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the library state")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    struct Folder {
        QString name;
        int songCount = 0;
        QString key;
        QString parent; ///< empty unless another folder has the same name
    };
    enum Role { NameRole = Qt::UserRole + 1, SongCountRole, KeyRole, ParentRole };

    explicit FolderListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    void setFolders(QList<Folder> folders);
    const QList<Folder>& folders() const { return _folders; }
    int count() const { return int(_folders.size()); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<Folder> _folders;
};
