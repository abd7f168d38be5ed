// A connected player's messages: the hello, its keys, the rate limit, and how
// a connection ends (with a bye, or dropped).
#include "net/host_impl.h"

#include <algorithm>

namespace net {

// The next read starts only after handle() is done with this message, so a session has one read
// pending at a time. The captured self and s keep the host and the session alive until the
// completion runs.
void Host::Impl::read(const std::shared_ptr<Session>& s) {
    s->ws.async_read(s->buffer, [self = shared_from_this(), s](beast::error_code ec, std::size_t) {
        if (ec) return self->drop(s);  // closed, broken or an over-long message
        const std::string bytes = beast::buffers_to_string(s->buffer.data());
        s->buffer.consume(s->buffer.size());
        if (!self->handle(s, bytes)) return;
        if (!s->closing) self->read(s);
    });
}

// False means close() has been called and read() must not go on. A message that leads to nothing,
// such as a watcher's key, still returns true.
bool Host::Impl::handle(const std::shared_ptr<Session>& s, const std::string& bytes) {
    if (s->flooded) {
        close(s, "too many messages");
        return false;
    }
    std::string why;
    const auto m = readClientMessage(bytes, &why);
    if (!m) {
        close(s, why.empty() ? "bad message" : why);
        return false;
    }
    if (m->type == ClientMessage::Type::Hello) {
        if (s->greeted) {
            close(s, "bad message");
            return false;
        }
        if (!sameCode(m->hello.code, options.code)) {
            close(s, "wrong code");
            return false;
        }
        int seat = m->hello.seat;
        // Only a watcher meets the limit here. A seat is claimed first and then counted without a
        // limit, so a full host still takes back its player.
        if (seat == 0 && !countIn(*s, true)) {
            close(s, "the game is full");
            return false;
        }
        std::string secret, note;
        if (seat > 0) {
            switch (claim(s, m->hello, secret)) {
            case Claim::Seated:
                countIn(*s, false);
                break;
            case Claim::Taken:
                close(s, "seat taken");
                return false;
            case Claim::GivenAway:
                note = "empire " + std::to_string(seat) + " was given to the computer while you were away";
                seat = 0;
                if (!countIn(*s, true)) {
                    close(s, "the game is full");
                    return false;
                }
                break;
            }
        }
        leaveDoor(*s);
        s->greeted = true;
        s->helloTimer.cancel();
        s->seat = seat;
        if (seat == 0) watch(*s);
        send(s, std::make_shared<const std::string>(welcomeMessage(seat, secret, note)));
        sendStatus(s);
        if (const auto& latest = s->shard->latest) {
            // The newcomer holds no picture yet, so every row of the latest one is due.
            s->dirty.assign(std::size_t(latest->height), true);
            s->anyDirty = true;
            kick(s);
        }
        return true;
    }
    if (!s->greeted) {
        close(s, "no hello");
        return false;
    }
    if (s->seat > 0) {
        std::lock_guard lock(mutex);
        // With 4096 keys waiting, further ones are dropped and the connection stays open.
        if (keys.size() < 4096) keys.push_back({s->seat, m->key, m->epoch, m->wait});
        keyArrived.notify_all();
    }
    return true;
}

// A window lasts at least a second and restarts with the first chunk after that. Frames and bytes
// have separate limits: with maxMessagesPerSecond at 10, up to 10 frames and 10 * (64 + 14) = 780
// bytes pass.
bool Host::Impl::meter(Session& s, int frames, std::size_t bytes) {
    const auto now = std::chrono::steady_clock::now();
    if (now - s.windowStart >= std::chrono::seconds(1)) {
        s.windowStart = now;
        s.framesInWindow = 0;
        s.bytesInWindow = 0;
    }
    s.framesInWindow += frames;
    s.bytesInWindow += bytes;
    // A frame of the longest message takes at most 14 bytes besides.
    const std::size_t maxBytes = std::size_t(options.maxMessagesPerSecond) * (kMaxClientMessage + 14);
    if (s.framesInWindow <= options.maxMessagesPerSecond && s.bytesInWindow <= maxBytes) return true;
    if (!s.flooded) {
        s.flooded = true;
        // Frames that carry no message never reach handle(): close from here.
        asio::post(s.shard->io, [self = shared_from_this(), session = s.weak_from_this()] {
            if (const auto s = session.lock()) self->close(s, "too many messages");
        });
    }
    return false;
}

bool Host::Impl::countIn(Session& s, bool limited) {
    int n = open.load();
    // A failed exchange reloads n, so the limit is checked again. With a limit of 8 and open at 7,
    // two sessions may both read 7; one makes it 8, the other then sees 8 and is refused.
    do {
        if (limited && n >= options.maxConnections) return false;
    } while (!open.compare_exchange_weak(n, n + 1));
    s.counted = true;
    return true;
}

void Host::Impl::countOut(Session& s) {
    // close() and drop() both come here; the flag has a session subtracted only once.
    if (!s.counted) return;
    s.counted = false;
    --open;
}

void Host::Impl::leaveDoor(Session& s) {
    std::lock_guard lock(doorMutex);
    const auto at = std::find_if(waiting.begin(), waiting.end(), [&](const Waiting& w) { return w.id == s.id; });
    if (at != waiting.end()) waiting.erase(at);
}

void Host::Impl::close(const std::shared_ptr<Session>& s, const std::string& why) {
    if (s->closing) return;
    s->closing = true;
    release(s);
    countOut(*s);
    unwatch(*s);
    if (!s->accepted) return drop(s);
    s->queue.clear();
    s->bye = byeMessage(why);
    // A second to take the bye and answer the close, then the connection goes.
    s->helloTimer.expires_after(std::chrono::seconds(1));
    // Setting the new expiry cancelled any wait still pending on this timer, whose handler then
    // gets an error. drop() cancels this wait the same way, hence the look at ec.
    s->helloTimer.async_wait([self = shared_from_this(), s](beast::error_code ec) {
        if (!ec) self->drop(s);
    });
    kick(s);
}

void Host::Impl::release(const std::shared_ptr<Session>& s) {
    std::lock_guard lock(mutex);
    // If a newer session has taken the seat, seatSession holds its id, and the end of this one
    // must not mark the seat as disconnected.
    if (s->seat > 0 && seatSession[s->seat] == s->id) seatTable[s->seat].connected = false;
}

// Can run twice for one session: closing the socket fails a pending read, whose handler calls
// drop() again. Each step therefore has to bear being repeated.
void Host::Impl::drop(const std::shared_ptr<Session>& s) {
    release(s);
    s->helloTimer.cancel();
    s->closing = true;
    beast::error_code ignored;
    beast::get_lowest_layer(s->ws).close(ignored);
    s->ws.next_layer().letGo();
    countOut(*s);
    unwatch(*s);
    leaveDoor(*s);
    Shard& shard = *s->shard;
    shard.sessions.erase(std::remove(shard.sessions.begin(), shard.sessions.end(), s), shard.sessions.end());
    // The last player has taken the bye: the host need not wait longer.
    if (shard.stopping && shard.sessions.empty()) shard.lastCall.cancel();
}

}  // namespace net
