#include "net/host.h"

#include <utility>  // Boost 1.74 Asio uses std::exchange without it under C++20

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <pthread.h>
#include <sys/random.h>
#include <time.h>

#include <algorithm>
#include <cstring>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace net {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// The browser client's page and scripts, built into the program: the host
// serves these and nothing else, never a file a request names.
extern const char* const kPlayHtml;
extern const char* const kPlayJs;
extern const char* const kKeysJs;
extern const char* const kPadJs;
extern const char* const kPictureJs;
extern const char* const kStyleCss;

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

namespace {

// One frame as the game last showed it, shared by every connection.
struct Snapshot {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    Palette palette;
    std::vector<bool> changed;  // rows that differ from the snapshot before
    std::string message;        // those rows as a frame message, made once
};

}  // namespace

struct Host::Impl : std::enable_shared_from_this<Host::Impl> {
    struct Session;

    HostOptions options;
    asio::io_context io;
    tcp::acceptor acceptor{io};
    std::thread thread;
    unsigned short port = 0;

    // Network thread only.
    std::vector<std::shared_ptr<Session>> sessions;
    std::shared_ptr<Snapshot> latest;
    std::string latestStatus;
    std::uint64_t nextSessionId = 1;
    bool stopping = false;
    asio::steady_timer lastCall{io};  // how long players get to take the bye

    // Shared with the game thread.
    mutable std::mutex mutex;
    std::condition_variable keyArrived;
    struct QueuedKey {
        int seat;
        platform::KeyEvent key;
        std::uint32_t epoch;
    };
    std::deque<QueuedKey> keys;
    SeatInfo seatTable[kMaxSeat + 1];
    std::uint64_t seatSession[kMaxSeat + 1] = {};
    std::atomic<int> open{0};

    // Frames: the game thread keeps the one it last handed over.
    std::vector<std::uint8_t> lastPixels;
    int lastWidth = 0, lastHeight = 0;
    Palette lastPalette;
    bool published = false;

    struct Session : std::enable_shared_from_this<Session> {
        std::weak_ptr<Impl> host;
        websocket::stream<beast::tcp_stream> ws;
        beast::flat_buffer buffer;
        std::uint64_t id = 0;
        int seat = 0;
        bool greeted = false;
        bool closing = false;
        bool writing = false;
        bool accepted = false;
        std::string bye;  // the last message, once closing
        std::deque<std::string> queue;  // small messages, in order
        std::vector<bool> dirty;        // rows this player has not got yet
        bool paletteSent = false;
        Palette palette;
        std::string outgoing;
        std::chrono::steady_clock::time_point windowStart = std::chrono::steady_clock::now();
        int messagesInWindow = 0;
        asio::steady_timer helloTimer;

        Session(std::weak_ptr<Impl> h, tcp::socket socket)
            : host(std::move(h)), ws(std::move(socket)), helloTimer(ws.get_executor()) {}
    };

    void accept() {
        acceptor.async_accept([self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
            if (self->stopping) return;
            if (ec) {
                if (ec != asio::error::operation_aborted) self->accept();
                return;
            }
            self->start(std::move(socket));
            self->accept();
        });
    }

    void start(tcp::socket socket) {
        auto s = std::make_shared<Session>(weak_from_this(), std::move(socket));
        s->id = nextSessionId++;
        s->ws.binary(true);
        s->ws.read_message_max(kMaxClientMessage);
        s->ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        const bool full = int(sessions.size()) >= options.maxConnections;
        sessions.push_back(s);
        open = int(sessions.size());
        s->helloTimer.expires_after(options.helloTimeout);
        s->helloTimer.async_wait([self = shared_from_this(), s](beast::error_code ec) {
            if (!ec && !s->greeted) self->close(s, "no hello");
        });
        // A browser asks for the page first, then opens the WebSocket.
        auto request = std::make_shared<http::request_parser<http::empty_body>>();
        request->header_limit(8192);
        http::async_read(s->ws.next_layer(), s->buffer, *request,
                         [self = shared_from_this(), s, full, request](beast::error_code ec, std::size_t) {
            if (ec || s->closing) return self->drop(s);
            if (!websocket::is_upgrade(request->get())) return self->serve(s, request->get());
            s->ws.async_accept(request->get(), [self, s, full](beast::error_code ec) {
                if (ec) return self->drop(s);
                s->accepted = true;
                if (s->closing) return self->drop(s);
                if (full) return self->close(s, "the game is full");
                self->read(s);
            });
        });
    }

    void serve(const std::shared_ptr<Session>& s, const http::request<http::empty_body>& request) {
        auto response = std::make_shared<http::response<http::string_body>>();
        response->version(request.version());
        response->keep_alive(false);
        const std::string target(request.target());
        const std::string path = target.substr(0, target.find_first_of("?#"));
        const char* body = nullptr;
        const char* type = "text/html; charset=utf-8";
        if (path == "/" || path == "/play.html") body = kPlayHtml;
        if (path == "/js/play.js") body = kPlayJs, type = "text/javascript";
        if (path == "/js/keys.js") body = kKeysJs, type = "text/javascript";
        if (path == "/js/pad.js") body = kPadJs, type = "text/javascript";
        if (path == "/js/picture.js") body = kPictureJs, type = "text/javascript";
        if (path == "/style.css") body = kStyleCss, type = "text/css";
        if (request.method() != http::verb::get && request.method() != http::verb::head) {
            response->result(http::status::method_not_allowed);
        } else if (!body) {
            response->result(http::status::not_found);
            response->body() = "not found\n";
        } else {
            response->result(http::status::ok);
            response->set(http::field::content_type, type);
            response->set(http::field::cache_control, "no-cache");
            if (request.method() == http::verb::get) response->body() = body;
        }
        response->prepare_payload();
        s->helloTimer.cancel();
        http::async_write(s->ws.next_layer(), *response, [self = shared_from_this(), s, response](beast::error_code, std::size_t) {
            self->drop(s);
        });
    }

    void read(const std::shared_ptr<Session>& s) {
        s->ws.async_read(s->buffer, [self = shared_from_this(), s](beast::error_code ec, std::size_t) {
            if (ec) return self->drop(s);  // closed, broken or an over-long message
            const std::string bytes = beast::buffers_to_string(s->buffer.data());
            s->buffer.consume(s->buffer.size());
            if (!self->handle(s, bytes)) return;
            if (!s->closing) self->read(s);
        });
    }

    // False when the connection is closed for what it sent.
    bool handle(const std::shared_ptr<Session>& s, const std::string& bytes) {
        const auto now = std::chrono::steady_clock::now();
        if (now - s->windowStart >= std::chrono::seconds(1)) {
            s->windowStart = now;
            s->messagesInWindow = 0;
        }
        if (++s->messagesInWindow > options.maxMessagesPerSecond) {
            close(s, "too many messages");
            return false;
        }
        const auto m = readClientMessage(bytes);
        if (!m) {
            close(s, "bad message");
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
            const int seat = m->hello.seat;
            if (seat > 0 && !claim(s, seat, m->hello.name)) {
                close(s, "seat taken");
                return false;
            }
            s->greeted = true;
            s->helloTimer.cancel();
            s->seat = seat;
            send(s, welcomeMessage(seat));
            if (!latestStatus.empty()) send(s, latestStatus);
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
            if (keys.size() < 4096) keys.push_back({s->seat, m->key, m->epoch});
            keyArrived.notify_all();
        }
        return true;
    }

    // A seat is free, or its own player comes back to it.
    bool claim(const std::shared_ptr<Session>& s, int seat, const std::string& name) {
        std::lock_guard lock(mutex);
        SeatInfo& info = seatTable[seat];
        if (!info.name.empty() && (info.connected || info.name != name)) return false;
        info.name = name;
        info.connected = true;
        seatSession[seat] = s->id;
        return true;
    }

    void send(const std::shared_ptr<Session>& s, std::string message) {
        if (s->closing) return;
        // A player too slow to take even the small messages loses the oldest
        // tones; the status line and seat news come again anyway.
        if (s->queue.size() >= 256) s->queue.pop_front();
        s->queue.push_back(std::move(message));
        kick(s);
    }

    void kick(const std::shared_ptr<Session>& s) {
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

    static std::string frameRows(const Snapshot& snap, const std::vector<bool>& rows) {
        std::vector<std::uint16_t> list;
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (rows[r]) list.push_back(std::uint16_t(r));
        return frameMessage(snap.pixels.data(), snap.width, snap.height, list);
    }

    void close(const std::shared_ptr<Session>& s, const std::string& why) {
        if (s->closing) return;
        s->closing = true;
        s->helloTimer.cancel();
        release(s);
        if (!s->accepted) return drop(s);
        s->queue.clear();
        s->bye = byeMessage(why);
        kick(s);
    }

    // The connection is gone: its seat waits for its player to come back.
    void release(const std::shared_ptr<Session>& s) {
        std::lock_guard lock(mutex);
        if (s->seat > 0 && seatSession[s->seat] == s->id) seatTable[s->seat].connected = false;
    }

    void drop(const std::shared_ptr<Session>& s) {
        release(s);
        s->helloTimer.cancel();
        s->closing = true;
        beast::error_code ignored;
        beast::get_lowest_layer(s->ws).socket().close(ignored);
        sessions.erase(std::remove(sessions.begin(), sessions.end(), s), sessions.end());
        open = int(sessions.size());
        // The last player has taken the bye: the host need not wait longer.
        if (stopping && sessions.empty()) lastCall.cancel();
    }

    void newSnapshot(std::shared_ptr<Snapshot> snap) {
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
};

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

void Host::publishStatus(const Status& status) {
    asio::post(impl_->io, [impl = impl_, m = statusMessage(status)] {
        impl->latestStatus = m;
        for (auto& s : impl->sessions)
            if (s->greeted) impl->send(s, m);
    });
}

bool Host::takeKey(int& seat, platform::KeyEvent& key, std::uint32_t& epoch, std::chrono::milliseconds wait) {
    std::unique_lock lock(impl_->mutex);
    if (!impl_->keyArrived.wait_for(lock, wait, [this] { return !impl_->keys.empty(); })) return false;
    seat = impl_->keys.front().seat;
    key = impl_->keys.front().key;
    epoch = impl_->keys.front().epoch;
    impl_->keys.pop_front();
    return true;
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
        id = impl_->seatSession[seat];
        impl_->seatSession[seat] = 0;
    }
    asio::post(impl_->io, [impl = impl_, id] {
        for (auto& s : std::vector(impl->sessions))
            if (s->id == id) impl->close(s, "your seat was handed over");
    });
}

int Host::connections() const { return impl_->open; }

double Host::networkCpuSeconds() const {
    clockid_t id;
    timespec t{};
    if (pthread_getcpuclockid(impl_->thread.native_handle(), &id) != 0 || clock_gettime(id, &t) != 0) return 0;
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

}  // namespace net
