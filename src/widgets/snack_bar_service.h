// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <deque>
#include <functional>

class QJSEngine;
class QQmlEngine;

/**
 * @brief The app's snack bar messages: one shown at a time, the rest queued in order.
 *
 * Messages are raised in C++ only, by a service or a screen's state, with the text translated there:
 *
 *     SnackBarService::instance().show(text, SnackBarService::Error);
 *
 * so a test of the state sees every message, and QML only shows them. The app root's SnackBarHost displays
 * the current message; each message stays for durationMs, or until dismissed. A message equal to the one
 * shown or to the last one waiting is not queued again, and at most kMaxWaiting messages wait, so a burst of
 * failures cannot keep the bar busy for minutes.
 */
class SnackBarService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// True while a message is shown.
    Q_PROPERTY(bool active READ active NOTIFY currentChanged)
    Q_PROPERTY(QString text READ text NOTIFY currentChanged)
    Q_PROPERTY(int tone READ tone NOTIFY currentChanged)
    /// Raised for every message shown, so a host can restart its entrance even for equal texts.
    Q_PROPERTY(int serial READ serial NOTIFY currentChanged)
    Q_PROPERTY(int waiting READ waiting NOTIFY currentChanged)
    Q_PROPERTY(int durationMs READ durationMs WRITE setDurationMs NOTIFY durationMsChanged)
    /// The label of the current message's button (Undo, say); empty when it has none.
    Q_PROPERTY(QString actionText READ actionText NOTIFY currentChanged)

public:
    /// The bar's colour: the theme's card, or green for success, or red for an error.
    enum Tone { Neutral = 0, Success = 1, Error = 2 };
    Q_ENUM(Tone)

    static constexpr int kMaxWaiting = 5;
    static constexpr int kDefaultDurationMs = 4000;

    static SnackBarService& instance();
    static SnackBarService* create(QQmlEngine*, QJSEngine*);

    bool active() const { return _active; }
    QString text() const { return _text; }
    int tone() const { return _tone; }
    int serial() const { return _serial; }
    int waiting() const { return int(_queue.size()); }
    int durationMs() const { return _durationMs; }
    QString actionText() const { return _actionText; }
    void setDurationMs(int ms);

    /// Shows @p text now, or after the messages before it. Blank texts are ignored.
    void show(const QString& text, int tone = Neutral);
    /// The same with a button labelled @p actionText that runs @p action (once) and ends the message.
    void showWithAction(const QString& text, const QString& actionText, std::function<void()> action,
                        int tone = Neutral);
    /// The current message's button was pressed.
    Q_INVOKABLE void triggerAction();
    /// Ends the current message; the next waiting one, if any, is shown.
    Q_INVOKABLE void dismiss();
    /// Stops the current message's clock (the pointer rests on it) or starts it again.
    Q_INVOKABLE void hold(bool held);
    /// Drops every message, shown and waiting (tests, and a reset of the app).
    void clear();

Q_SIGNALS:
    void currentChanged();
    void durationMsChanged();

private:
    SnackBarService();
    void _showNext();

    struct Message {
        QString text;
        int tone;
        QString actionText;
        std::function<void()> action;
    };
    std::deque<Message> _queue;
    bool _active = false;
    QString _text;
    int _tone = Neutral;
    QString _actionText;
    std::function<void()> _action;
    int _serial = 0;
    int _durationMs = kDefaultDurationMs;
    QTimer _timer;
};
