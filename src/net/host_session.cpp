// A connected player's messages: the hello, its keys, the rate limit, and how
// a connection ends (with a bye, or dropped).
#include "net/host_impl.h"

#include <algorithm>

namespace net {

void Host::Impl::read(const std::shared_ptr<Session>& s) {
    s->ws.async_read(s->buffer, [self = shared_from_this(), s](beast::error_code ec, std::size_t) {
        if (ec) return self->drop(s);  // closed, broken or an over-long message
        const std::string bytes = beast::buffers_to_string(s->buffer.data());
        s->buffer.consume(s->buffer.size());
        if (!self->handle(s, bytes)) return;
        if (!s->closing) self->read(s);
    });
}

bool Host::Impl::handle(const std::shared_ptr<Session>& s, const std::string& bytes) {
    const auto now = std::chrono::steady_clock::now();
    if (now - s->windowStart >= std::chrono::seconds(1)) {
        s->windowStart = now;
        s->messagesInWindow = 0;
    }
    if (++s->messagesInWindow > options.maxMessagesPerSecond) {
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
        std::string secret, note;
        if (seat > 0) {
            switch (claim(s, m->hello, secret)) {
            case Claim::Seated:
                break;
            case Claim::Taken:
                close(s, "seat taken");
                return false;
            case Claim::GivenAway:
                note = "empire " + std::to_string(seat) + " was given to the computer while you were away";
                seat = 0;
                break;
            }
        }
        s->greeted = true;
        s->helloTimer.cancel();
        s->seat = seat;
        if (seat == 0) watch(s);
        send(s, welcomeMessage(seat, secret, note));
        sendStatus(s);
        if (latest) {
            s->dirty.assign(std::size_t(latest->height), true);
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
        if (keys.size() < 4096) keys.push_back({s->seat, m->key, m->epoch, m->wait});
        keyArrived.notify_all();
    }
    return true;
}

void Host::Impl::close(const std::shared_ptr<Session>& s, const std::string& why) {
    if (s->closing) return;
    s->closing = true;
    s->helloTimer.cancel();
    release(s);
    if (!s->accepted) return drop(s);
    s->queue.clear();
    s->bye = byeMessage(why);
    kick(s);
}

void Host::Impl::release(const std::shared_ptr<Session>& s) {
    std::lock_guard lock(mutex);
    if (s->seat > 0 && seatSession[s->seat] == s->id) seatTable[s->seat].connected = false;
}

void Host::Impl::drop(const std::shared_ptr<Session>& s) {
    release(s);
    if (s->counted) --watching;
    s->counted = false;
    s->helloTimer.cancel();
    s->closing = true;
    beast::error_code ignored;
    beast::get_lowest_layer(s->ws).socket().close(ignored);
    sessions.erase(std::remove(sessions.begin(), sessions.end(), s), sessions.end());
    open = int(sessions.size());
    // The last player has taken the bye: the host need not wait longer.
    if (stopping && sessions.empty()) lastCall.cancel();
}

}  // namespace net
