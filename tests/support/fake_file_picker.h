// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/platform_interfaces.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

/// Answers each dialog with what the test put in and remembers how it was asked.
class FakeFilePicker : public FilePicker {
public:
    // Left unset, the dialog answers with no value at all, which callers can tell apart from a
    // list that is set but empty.
    std::optional<QList<PickedFile>> files;
    std::optional<QString> folder;
    std::optional<QString> savePath; ///< the save dialog's answer
    // Only pickFiles looks at this; the folder and save dialogs answer normally even when it is
    // set.
    bool throwOnPick = false;

    // Each dialog overwrites just the fields it has arguments for, so after getDirectoryPath the
    // extensions, filter and suggested name still hold what an earlier dialog left.
    QString lastTitle;
    bool lastAllowMultiple = false;
    QStringList lastExtensions;
    QString lastFilterName;
    QString lastSuggestedName;
    // One count shared by the three dialogs; a pick that throws is counted too.
    int calls = 0;

    QCoro::Task<std::optional<QList<PickedFile>>> pickFiles(QString dialogTitle, bool allowMultiple,
                                                            QStringList allowedExtensions,
                                                            QString filterName) override {
        ++calls;
        lastTitle = dialogTitle;
        lastAllowMultiple = allowMultiple;
        lastExtensions = allowedExtensions;
        lastFilterName = filterName;
        // The throw happens inside the coroutine, so the caller meets it when awaiting the task,
        // after the arguments were recorded.
        if (throwOnPick)
            throw std::runtime_error("no dialog service");
        // A copy: QCoro's Task moves from any lvalue given to co_return, members included.
        auto answer = files;
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> getDirectoryPath(QString dialogTitle) override {
        ++calls;
        lastTitle = dialogTitle;
        auto answer = folder;
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> saveFile(QString dialogTitle, QString suggestedName,
                                                 QStringList extensions, QString filterName) override {
        ++calls;
        lastTitle = dialogTitle;
        lastSuggestedName = suggestedName;
        lastExtensions = extensions;
        lastFilterName = filterName;
        auto answer = savePath;
        co_return answer;
    }
};
