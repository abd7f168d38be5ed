// What goes out to the players: the small messages in order, then the
// palette, then the rows of the newest frame each player has not got.
#include "net/host_impl.h"

#include <algorithm>

namespace net {

void Host::Impl::send(const std::shared_ptr<Session>& s, std::string message) {
    if (s->closing) return;
    // A player too slow to take even the small messages loses the oldest
    // tones; the status line and seat news come again anyway.
    if (s->queue.size() >= 256) s->queue.pop_front();
    s->queue.push_back(std::move(message));
    kick(s);
}

void Host::Impl::kick(const std::shared_ptr<Session>& s) {
    if (s->writing) return;
    if (s->closing) {
        // Say why, then close; a player that does not read is cut off by
        // the stream's own timeout.
        if (s->bye.empty()) return;
        s->outgoing = std::move(s->bye);
        s->bye.clear();
        s->writing = true;
        s->ws.async_write(asio::buffer(s->outgoing), [self = shared_from_this(), s](beast::error_code ec, std::size_t) {
            s->writing = false;
            if (ec) return self->drop(s);
            s->ws.async_close(websocket::close_code::policy_error, [self, s](beast::error_code) { self->drop(s); });
        });
        return;
    }
    if (!s->greeted) return;
    if (!s->queue.empty()) {
        s->outgoing = std::move(s->queue.front());
        s->queue.pop_front();
    } else if (latest && !s->paletteSent) {
        s->outgoing = paletteMessage(latest->palette);
        s->palette = latest->palette;
        s->paletteSent = true;
    } else if (latest && s->paletteSent && !(s->palette == latest->palette)) {
        s->outgoing = paletteMessage(latest->palette);
        s->palette = latest->palette;
    } else if (latest && std::find(s->dirty.begin(), s->dirty.end(), true) != s->dirty.end()) {
        // Players that are up to date share one message of the newest
        // frame's changes; one that fell behind gets its own.
        if (s->dirty == latest->changed) {
            if (latest->message.empty()) latest->message = frameRows(*latest, s->dirty);
            s->outgoing = latest->message;
        } else {
            s->outgoing = frameRows(*latest, s->dirty);
        }
        s->dirty.assign(std::size_t(latest->height), false);
    } else {
        return;
    }
    s->writing = true;
    s->ws.async_write(asio::buffer(s->outgoing), [self = shared_from_this(), s](beast::error_code ec, std::size_t) {
        s->writing = false;
        if (ec) return self->drop(s);
        self->kick(s);
    });
}

std::string Host::Impl::frameRows(const Snapshot& snap, const std::vector<bool>& rows) {
    std::vector<std::uint16_t> list;
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (rows[r]) list.push_back(std::uint16_t(r));
    return frameMessage(snap.pixels.data(), snap.width, snap.height, list);
}

void Host::Impl::newSnapshot(std::shared_ptr<Snapshot> snap) {
    const bool sizeChanged = !latest || latest->width != snap->width || latest->height != snap->height;
    latest = std::move(snap);
    for (auto& s : sessions) {
        if (sizeChanged || s->dirty.size() != latest->changed.size()) {
            s->dirty.assign(std::size_t(latest->height), true);
        } else {
            for (std::size_t r = 0; r < s->dirty.size(); ++r)
                if (latest->changed[r]) s->dirty[r] = true;
        }
        kick(s);
    }
}

}  // namespace net
