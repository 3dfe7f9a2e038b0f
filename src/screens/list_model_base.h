// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

/// What the list models of the screens share: a flat list with a count QML binds to, rows replaced
/// as a whole, and each row's values by role.
class ListModelBase : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    /// The number of rows.
    virtual int count() const = 0;

    int rowCount(const QModelIndex& parent = QModelIndex()) const final;
    QVariant data(const QModelIndex& index, int role) const final;

Q_SIGNALS:
    void countChanged();

protected:
    using QAbstractListModel::QAbstractListModel;

    /// The value of @p role in @p row, which is always a valid row.
    virtual QVariant rowData(int row, int role) const = 0;

    /// Runs @p replace, which replaces every row, inside one model reset; countChanged follows when
    /// the number of rows changed.
    template <typename Replace> void resetRows(Replace&& replace) {
        const int before = count();
        beginResetModel();
        replace();
        endResetModel();
        if (count() != before)
            Q_EMIT countChanged();
    }
};
