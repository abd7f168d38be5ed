// What goes out to the players: the small messages in order, then the
// palette, then the rows of the newest frame each player has not got. A
// message is made once and its bytes shared by every connection it goes to.
#include "net/host_impl.h"

#include <algorithm>

namespace net {

Bytes Snapshot::paletteMessage() {
    std::lock_guard lock(mutex_);
    if (!palette_) palette_ = std::make_shared<const std::string>(net::paletteMessage(palette));
    return palette_;
}

Bytes Snapshot::rowsMessage(const std::vector<bool>& rows) {
    std::lock_guard lock(mutex_);
    for (const auto& [set, bytes] : rows_)
        if (set == rows) return bytes;
    std::vector<std::uint16_t> list;
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (rows[r]) list.push_back(std::uint16_t(r));
    auto bytes = std::make_shared<const std::string>(frameMessage(pixels.data(), width, height, list));
    // Players up to date all ask for the rows that changed; those behind
    // by the same frames ask for the same rows too. A few sets are kept.
    if (rows_.size() < 8) rows_.emplace_back(rows, bytes);
    return bytes;
}

void Host::Impl::send(const std::shared_ptr<Session>& s, Bytes message) {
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
        s->outgoing = std::make_shared<const std::string>(std::move(s->bye));
        s->bye.clear();
        s->writing = true;
        s->ws.async_write(asio::buffer(*s->outgoing), [self = shared_from_this(), s](beast::error_code ec, std::size_t) {
            s->writing = false;
            if (ec) return self->drop(s);
            s->ws.async_close(websocket::close_code::policy_error, [self, s](beast::error_code) { self->drop(s); });
        });
        return;
    }
    if (!s->greeted) return;
    const auto& latest = s->shard->latest;
    if (!s->queue.empty()) {
        s->outgoing = std::move(s->queue.front());
        s->queue.pop_front();
    } else if (latest && (!s->paletteSent || !(s->palette == latest->palette))) {
        s->outgoing = paletteOf(*s->shard);
        s->palette = latest->palette;
        s->paletteSent = true;
    } else if (latest && s->anyDirty) {
        s->outgoing = rowsOf(*s->shard, s->dirty);
        s->dirty.assign(std::size_t(latest->height), false);
        s->anyDirty = false;
    } else {
        return;
    }
    s->writing = true;
    s->ws.async_write(asio::buffer(*s->outgoing), [self = shared_from_this(), s](beast::error_code ec, std::size_t) {
        s->writing = false;
        if (ec) return self->drop(s);
        self->kick(s);
    });
}

Bytes Host::Impl::paletteOf(Shard& shard) {
    if (!shard.latestPalette) shard.latestPalette = shard.latest->paletteMessage();
    return shard.latestPalette;
}

Bytes Host::Impl::rowsOf(Shard& shard, const std::vector<bool>& rows) {
    for (const auto& [set, bytes] : shard.latestRows)
        if (set == rows) return bytes;
    Bytes bytes = shard.latest->rowsMessage(rows);
    if (shard.latestRows.size() < 8) shard.latestRows.emplace_back(rows, bytes);
    return bytes;
}

void Host::Impl::newSnapshot(Shard& shard, std::shared_ptr<Snapshot> snap) {
    const bool sizeChanged = !shard.latest || shard.latest->width != snap->width || shard.latest->height != snap->height;
    shard.latest = std::move(snap);
    shard.latestPalette.reset();
    shard.latestRows.clear();
    const Snapshot& latest = *shard.latest;
    const bool anyChanged = std::find(latest.changed.begin(), latest.changed.end(), true) != latest.changed.end();
    for (auto& s : shard.sessions) {
        if (sizeChanged || s->dirty.size() != latest.changed.size()) {
            s->dirty.assign(std::size_t(latest.height), true);
            s->anyDirty = true;
        } else if (!s->anyDirty) {
            s->dirty = latest.changed;  // up to date: the rows that changed
            s->anyDirty = anyChanged;
        } else {
            for (std::size_t r = 0; r < s->dirty.size(); ++r)
                if (latest.changed[r]) s->dirty[r] = true;
        }
        kick(s);
    }
}

}  // namespace net
