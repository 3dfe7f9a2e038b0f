// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/list_model_base.h"

// Answers a view's calls from count() and rowData(): rows have no children, and indexes out of
// range give an empty value.
int ListModelBase::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant ListModelBase::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    return rowData(index.row(), role);
}
