// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/latest_request.h"
#include "support/test_util.h"

#include <QCoroSignal>
#include <QList>
#include <QObject>

#include <gtest/gtest.h>

#include <optional>

TEST(LatestRequest, onlyTheNewestRequestsTicketHolds) {
    LatestRequest search;
    const RequestTicket first = search.next();
    const RequestTicket joined = search.current();
    EXPECT_TRUE(first);
    EXPECT_TRUE(joined);

    const RequestTicket second = search.next();
    EXPECT_FALSE(first);
    EXPECT_FALSE(joined);
    EXPECT_TRUE(first.ownerAlive());
    EXPECT_TRUE(second);

    const RequestTicket copy = second; // a copy says what the original says, now and later
    EXPECT_TRUE(copy);
    search.supersede();
    EXPECT_FALSE(second);
    EXPECT_FALSE(copy);
    EXPECT_TRUE(search.next());

    EXPECT_FALSE(RequestTicket());
}

TEST(LatestRequest, ticketsGoStaleWithTheirOwner) {
    std::optional<LatestRequest> requests{std::in_place};
    std::optional<Lifetime> lifetime{std::in_place};
    const RequestTicket ordered = requests->next();
    const RequestTicket alive = lifetime->ticket();
    RequestTicket copied = alive;
    requests->supersede(); // a newer request does not touch a lifetime's tickets
    const RequestTicket another = lifetime->ticket();
    EXPECT_TRUE(another);
    EXPECT_TRUE(alive);
    EXPECT_TRUE(copied);

    requests.reset();
    lifetime.reset();
    EXPECT_FALSE(ordered);
    EXPECT_FALSE(ordered.ownerAlive());
    EXPECT_FALSE(alive);
    EXPECT_FALSE(copied);
    copied = RequestTicket(); // a ticket outliving its owner is still safe to copy and drop
    EXPECT_FALSE(copied);
}

namespace {
/// What a load waits behind until the test opens it. Its own signal: QTimer's timeout carries Qt's
/// private tag, which the signal awaiter binds to a null reference.
class Gate : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void opened();
};

/// An owner whose loads wait until the test opens their gate, so answers can come in any order.
class Loader : public QObject {
public:
    explicit Loader(QList<int>& shown) : _shown(shown) {}
    QCoro::Task<> load(int value, Gate* gate) {
        const RequestTicket ticket = _load.next();
        co_await qCoro(gate, &Gate::opened);
        if (!ticket)
            co_return;
        _shown.append(value);
    }

private:
    QList<int>& _shown;
    LatestRequest _load;
};

QCoro::Task<> finish(QCoro::Task<> task, bool& done) {
    co_await std::move(task);
    done = true;
}

void open(Gate& gate, bool& done) {
    Q_EMIT gate.opened();
    ASSERT_TRUE(test_util::spinUntil([&] { return done; }));
}
} // namespace

TEST(LatestRequest, aSlowOlderLoadNeverOverwritesANewerOne) {
    QList<int> shown;
    Loader loader(shown);
    Gate firstGate, secondGate;
    bool firstDone = false, secondDone = false;
    auto first = finish(loader.load(1, &firstGate), firstDone);
    auto second = finish(loader.load(2, &secondGate), secondDone);
    open(secondGate, secondDone);
    open(firstGate, firstDone); // the older answer comes last and is for nobody any more
    EXPECT_EQ(shown, QList<int>{2});
}

TEST(LatestRequest, aLoadWhoseOwnerWentTouchesNothing) {
    QList<int> shown;
    auto* loader = new Loader(shown);
    Gate gate;
    bool done = false;
    auto task = finish(loader->load(1, &gate), done);
    delete loader;
    open(gate, done);
    EXPECT_TRUE(shown.isEmpty());
}

#include "latest_request_test.moc"
