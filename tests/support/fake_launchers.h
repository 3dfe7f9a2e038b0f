// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/platform_interfaces.h"

#include <QHash>
#include <QList>
#include <QUrl>

#include <stdexcept>

/// A URL launcher that records what it was asked to open and answers per scheme: opened, refused
/// (false) or failing (throws). Schemes not set are refused, like a machine without a handler.
class FakeUrlLauncher : public UrlLauncher {
public:
    enum class Answer { open, refuse, fail };
    QHash<QString, Answer> answers;
    QList<QUrl> asked;

    QCoro::Task<bool> launchUrl(QUrl url) override {
        asked.append(url);
        switch (answers.value(url.scheme(), Answer::refuse)) {
        case Answer::open:
            co_return true;
        case Answer::refuse:
            co_return false;
        case Answer::fail:
            throw std::runtime_error("no handler for " + url.scheme().toStdString());
        }
        co_return false;
    }
};

/// Counts the requests to close the window instead of closing anything.
class FakeWindowCloser : public WindowCloser {
public:
    int requests = 0;
    void requestClose() override { ++requests; }
};
