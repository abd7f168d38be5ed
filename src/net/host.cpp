// The public face of the network host: listening, the hand-over between the
// game thread and the network thread, and the end of the game.
#include "net/host.h"
#include "net/host_impl.h"

#include <pthread.h>
#include <sys/random.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace net {

std::string newJoinCode() {
    unsigned char bytes[10];
    std::size_t got = 0;
    while (got < sizeof bytes) {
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

Host::Host(HostOptions options) : impl_(std::make_shared<Impl>()) {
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
    impl_->port = impl_->acceptor.local_endpoint().port();
    impl_->accept();
    impl_->thread = std::thread([impl = impl_] { impl->io.run(); });
}

Host::~Host() {
    // Every player is told that the game is over; one that does not take it
    // within a second is cut off.
    asio::post(impl_->io, [impl = impl_] {
        impl->stopping = true;
        beast::error_code ignored;
        impl->acceptor.close(ignored);
        for (auto& s : std::vector(impl->sessions)) impl->close(s, kByeGameOver);
        if (impl->sessions.empty()) return impl->io.stop();
        impl->lastCall.expires_after(std::chrono::seconds(1));
        // Stopped here (or above) only, once: the handlers of the operations
        // still ending then are run by the poll below, and none stops it early.
        impl->lastCall.async_wait([impl](beast::error_code) {
            for (auto& s : std::vector(impl->sessions)) impl->drop(s);
            impl->io.stop();
        });
    });
    impl_->thread.join();
    // The operations of the closed sockets end at once: let them, so that no
    // handler is left holding the host.
    do {
        impl_->io.restart();
    } while (impl_->io.poll() > 0);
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
    asio::post(h.io, [impl = impl_, snap = std::move(snap)]() mutable { impl->newSnapshot(std::move(snap)); });
}

void Host::publishTone(double frequency, double seconds) {
    asio::post(impl_->io, [impl = impl_, m = toneMessage(frequency, seconds)] {
        for (auto& s : impl->sessions)
            if (s->greeted) impl->send(s, m);
    });
}

void Host::publishStatus(const Status& status) { publishStatus(status, status.text); }

void Host::publishStatus(const Status& status, const std::string& ownText) {
    Status own = status;
    own.text = ownText;
    asio::post(impl_->io, [impl = impl_, all = statusMessage(status), mine = statusMessage(own), owner = status.owner] {
        impl->latestStatus = all;
        impl->latestOwnStatus = mine;
        impl->latestOwner = owner;
        for (auto& s : impl->sessions)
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
    clockid_t id;
    timespec t{};
    if (pthread_getcpuclockid(impl_->thread.native_handle(), &id) != 0 || clock_gettime(id, &t) != 0) return 0;
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

}  // namespace net
