// The public face of the network host: listening, the hand-over between the
// game thread and the network threads, and the end of the game.
#include "net/host.h"
#include "net/host_impl.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>
#include <sys/random.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace net {

Host::Impl::Impl(int threads)
    : shards([threads] {
          std::vector<std::unique_ptr<Shard>> made;
          for (int i = 0; i < threads; ++i) made.push_back(std::make_unique<Shard>());
          return made;
      }()),
      acceptor(shards.front()->io),
      acceptPause(shards.front()->io) {}

Host::Impl::~Impl() {
    if (reserveFd >= 0) ::close(reserveFd);
}

// Ten random bytes become twenty hex digits: 0x0a and 0xff, for instance, add "0aff".
std::string newJoinCode() {
    unsigned char bytes[10];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        // The call may return fewer bytes than asked or be interrupted by a signal, so the loop
        // goes on from what it has. Any other failure throws, and no code is made.
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("no secure random source for the join code");
        }
        got += std::size_t(n);
    }
    std::string code;
    for (unsigned char b : bytes) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", b);
        code += two;
    }
    return code;
}

static int networkThreadsFor(int asked) {
    if (asked > 0) return std::min(asked, 16);
    // Sending to a few hundred players is mostly the system's work on each
    // socket: a thread for every four cores, up to four, shares it out.
    return std::clamp(int(std::thread::hardware_concurrency()) / 4, 1, 4);
}

Host::Host(HostOptions options) : impl_(std::make_shared<Impl>(networkThreadsFor(options.networkThreads))) {
    if (options.code.empty()) options.code = newJoinCode();
    impl_->options = std::move(options);
    beast::error_code ec;
    const auto address = asio::ip::make_address(impl_->options.address, ec);
    if (ec) throw std::runtime_error("not an address: " + impl_->options.address);
    const tcp::endpoint endpoint(address, impl_->options.port);
    impl_->acceptor.open(endpoint.protocol(), ec);
    if (!ec) impl_->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) impl_->acceptor.bind(endpoint, ec);
    if (!ec) impl_->acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec)
        throw std::runtime_error("cannot listen at " + impl_->options.address + ":" +
                                 std::to_string(impl_->options.port) + ": " + ec.message());
    // Accepting never blocks the network thread (the reserve descriptor is
    // given up to accept one connection directly); that descriptor is taken
    // now, while there are descriptors.
    impl_->acceptor.non_blocking(true, ec);
    impl_->reserveFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    impl_->port = impl_->acceptor.local_endpoint().port();
    asio::post(impl_->shards.front()->io, [impl = impl_] { impl->accept(); });
    for (auto& shard : impl_->shards) shard->thread = std::thread([sh = shard.get()] { sh->io.run(); });
}

Host::~Host() {
    // Every player is told that the game is over; one that does not take it
    // within a second is cut off.
    impl_->everyShard([impl = impl_.get()](Impl::Shard& shard) {
        shard.stopping = true;
        if (&shard == impl->shards.front().get()) {
            beast::error_code ignored;
            impl->acceptor.close(ignored);
            impl->acceptPause.cancel();
        }
        for (auto& s : std::vector(shard.sessions)) impl->close(s, kByeGameOver);
        if (shard.sessions.empty()) return shard.io.stop();
        shard.lastCall.expires_after(std::chrono::seconds(1));
        // Stopped here (or above) only, once: the handlers of the operations
        // still ending then are run by the poll below, and none stops it early.
        shard.lastCall.async_wait([impl, &shard](beast::error_code) {
            for (auto& s : std::vector(shard.sessions)) impl->drop(s);
            shard.io.stop();
        });
    });
    for (auto& shard : impl_->shards) shard->thread.join();
    // The operations of the closed sockets end at once: let them, so that no
    // handler is left holding the host (a connection accepted at the last
    // moment is started on a stopped shard, and dropped).
    for (bool more = true; more;) {
        more = false;
        for (auto& shard : impl_->shards) {
            shard->io.restart();
            more = shard->io.poll() > 0 || more;
        }
    }
    for (auto& shard : impl_->shards) shard->work.reset();
}

unsigned short Host::port() const { return impl_->port; }
const std::string& Host::code() const { return impl_->options.code; }

void Host::publishFrame(const std::uint8_t* frame, int width, int height, const Palette& palette) {
    Impl& h = *impl_;
    const std::size_t size = std::size_t(width) * std::size_t(height);
    const bool sizeChanged = !h.published || width != h.lastWidth || height != h.lastHeight;
    auto snap = std::make_shared<Snapshot>();
    snap->width = width;
    snap->height = height;
    snap->palette = palette;
    snap->changed.assign(std::size_t(height), false);
    bool any = sizeChanged || !(palette == h.lastPalette);
    for (int r = 0; r < height; ++r) {
        const std::size_t at = std::size_t(r) * std::size_t(width);
        if (sizeChanged || std::memcmp(frame + at, h.lastPixels.data() + at, std::size_t(width)) != 0) {
            snap->changed[std::size_t(r)] = true;
            any = true;
        }
    }
    if (!any) return;
    h.lastPixels.assign(frame, frame + size);
    h.lastWidth = width;
    h.lastHeight = height;
    h.lastPalette = palette;
    h.published = true;
    snap->pixels = h.lastPixels;
    impl_->everyShard([impl = impl_.get(), snap = std::shared_ptr<Snapshot>(std::move(snap))](Impl::Shard& shard) {
        impl->newSnapshot(shard, snap);
    });
}

void Host::publishTone(double frequency, double seconds) {
    impl_->everyShard([impl = impl_.get(), m = Bytes(std::make_shared<const std::string>(toneMessage(frequency, seconds)))](Impl::Shard& shard) {
        for (auto& s : shard.sessions)
            if (s->greeted) impl->send(s, m);
    });
}

void Host::publishStatus(const Status& status) { publishStatus(status, status.text); }

void Host::publishStatus(const Status& status, const std::string& ownText) {
    Status own = status;
    own.text = ownText;
    const Bytes all = std::make_shared<const std::string>(statusMessage(status));
    const Bytes mine = ownText == status.text ? all : std::make_shared<const std::string>(statusMessage(own));
    impl_->everyShard([impl = impl_.get(), all, mine, owner = status.owner](Impl::Shard& shard) {
        shard.latestStatus = all;
        shard.latestOwnStatus = mine;
        shard.latestOwner = owner;
        for (auto& s : shard.sessions)
            if (s->greeted) impl->sendStatus(s);
    });
}

bool Host::takeKey(SeatKey& key, std::chrono::milliseconds wait) {
    std::unique_lock lock(impl_->mutex);
    if (!impl_->keyArrived.wait_for(lock, wait, [this] { return !impl_->keys.empty(); })) return false;
    key = impl_->keys.front();
    impl_->keys.pop_front();
    return true;
}

int Host::connections() const { return impl_->open; }

double Host::networkCpuSeconds() const {
    double total = 0;
    for (const auto& shard : impl_->shards) {
        clockid_t id;
        timespec t{};
        if (pthread_getcpuclockid(const_cast<std::thread&>(shard->thread).native_handle(), &id) == 0 &&
            clock_gettime(id, &t) == 0)
            total += double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    }
    return total;
}

}  // namespace net
