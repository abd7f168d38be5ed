// Who sits where: a seat is taken when free, and taken back only with the
// secret its player got at the welcome, never by a name; the host frees
// seats (F9, the control table), and a player whose seat was given away
// is told so and watches.
#include "net/host_impl.h"

namespace net {

Host::Impl::Claim Host::Impl::claim(const std::shared_ptr<Session>& s, const Hello& hello, std::string& secret) {
    const int seat = hello.seat;
    std::lock_guard lock(mutex);
    SeatInfo& info = seatTable[seat];
    const bool hasSecret = !hello.secret.empty();
    const bool comesBack = hasSecret && !info.name.empty() && sameCode(hello.secret, seatSecret[seat]);
    if (!comesBack && hasSecret && !givenAway[seat].empty() && sameCode(hello.secret, givenAway[seat]))
        return Claim::GivenAway;
    if (!info.name.empty() && !comesBack) return Claim::Taken;
    // Its player again while the old connection still seems open (the host
    // has not yet seen it break): the new one takes over.
    const std::uint64_t old = comesBack && info.connected ? seatSession[seat] : 0;
    if (!comesBack) {
        // From the same source as the join code, made before the seat is
        // taken: with none to be had the seat stays free.
        try {
            seatSecret[seat] = newJoinCode();
        } catch (const std::exception&) {
            return Claim::Taken;
        }
    }
    info.name = hello.name;
    info.connected = true;
    seatSession[seat] = s->id;
    secret = seatSecret[seat];
    if (old != 0)
        everyShard([self = this, old](Shard& shard) {
            for (auto& other : std::vector(shard.sessions))
                if (other->id == old) self->close(other, "your seat was taken over by your new connection");
        });
    return Claim::Seated;
}

void Host::Impl::watch(Session& s) {
    s.seat = 0;
    if (!s.watcher) ++watching;
    s.watcher = true;
}

void Host::Impl::unwatch(Session& s) {
    if (s.watcher) --watching;
    s.watcher = false;
}

void Host::Impl::sendStatus(const std::shared_ptr<Session>& s) {
    const Shard& shard = *s->shard;
    const Bytes& line = s->seat > 0 && s->seat == shard.latestOwner ? shard.latestOwnStatus : shard.latestStatus;
    if (line) send(s, line);
}

std::vector<SeatInfo> Host::seats() const {
    std::lock_guard lock(impl_->mutex);
    return std::vector<SeatInfo>(std::begin(impl_->seatTable), std::end(impl_->seatTable));
}

void Host::releaseSeat(int seat) {
    if (seat < 1 || seat > kMaxSeat) return;
    std::uint64_t id = 0;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->seatTable[seat] = SeatInfo{};
        impl_->givenAway[seat] = std::exchange(impl_->seatSecret[seat], {});
        id = std::exchange(impl_->seatSession[seat], 0);
    }
    impl_->everyShard([impl = impl_.get(), id](Impl::Shard& shard) {
        for (auto& s : std::vector(shard.sessions))
            if (s->id == id) impl->close(s, "your seat was handed over");
    });
}

void Host::freeSeat(int seat, const std::string& why) {
    if (seat < 1 || seat > kMaxSeat) return;
    std::uint64_t id = 0;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->seatTable[seat] = SeatInfo{};
        impl_->seatSecret[seat].clear();
        id = std::exchange(impl_->seatSession[seat], 0);
    }
    const Bytes welcome = std::make_shared<const std::string>(welcomeMessage(0, {}, why));
    impl_->everyShard([impl = impl_.get(), id, welcome](Impl::Shard& shard) {
        for (auto& s : shard.sessions) {
            if (s->id != id || s->closing) continue;
            impl->watch(*s);
            impl->send(s, welcome);
            impl->sendStatus(s);
        }
    });
}

int Host::watchers() const { return impl_->watching; }

}  // namespace net
