// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

/// Says whether awaited work still matters: true while its owner lives and, for an ordered request,
/// while no newer request of the same kind has started. Check it after every wait:
///
///     const RequestTicket ticket = _search.next();
///     auto answer = co_await service.search(text);
///     if (!ticket)
///         co_return; // a newer search decides what is shown, or the screen is gone
///
/// Copies say the same as the original. A ticket may travel to another thread, but is checked on
/// its owner's thread only.
class RequestTicket {
public:
    /// A ticket for nothing: always stale.
    RequestTicket() = default;

    explicit operator bool() const {
        const std::shared_ptr<const uint64_t> latest = _latest.lock();
        return latest && (!_ordered || *latest == _number);
    }
    /// The owner is still there, whether or not a newer request has started since.
    bool ownerAlive() const { return !_latest.expired(); }

private:
    friend class LatestRequest;
    friend class Lifetime;
    RequestTicket(std::weak_ptr<const uint64_t> latest, uint64_t number, bool ordered)
        : _latest(std::move(latest)), _number(number), _ordered(ordered) {}

    std::weak_ptr<const uint64_t> _latest;
    uint64_t _number = 0;
    bool _ordered = false;
};

/// The latest of one kind of request of its owner (a load, a search, a play): a user's newer request
/// wins over the one still on its way. Declare it after the members the awaited work touches: members
/// go in reverse order, so its tickets are stale before any of those is gone.
class LatestRequest {
public:
    LatestRequest() = default;
    LatestRequest(const LatestRequest&) = delete;
    LatestRequest& operator=(const LatestRequest&) = delete;

    /// Starts a newer request: every ticket handed out before goes stale.
    [[nodiscard]] RequestTicket next() {
        ++*_latest;
        return current();
    }
    /// A ticket of the request under way, stale as soon as the next one starts.
    [[nodiscard]] RequestTicket current() const { return RequestTicket(_latest, *_latest, true); }
    /// Makes every ticket handed out so far stale without starting a request (a pause, a reset).
    void supersede() { ++*_latest; }

private:
    std::shared_ptr<uint64_t> _latest = std::make_shared<uint64_t>(0);
};

/// Tickets for work that no newer request overtakes: only the end of their owner makes them stale.
/// Declared after the members the awaited work touches, like LatestRequest.
class Lifetime {
public:
    Lifetime() = default;
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    [[nodiscard]] RequestTicket ticket() const { return RequestTicket(_alive, 0, false); }

private:
    std::shared_ptr<const uint64_t> _alive = std::make_shared<const uint64_t>(0);
};
