#include "net/client.h"

#include <utility>  // Boost 1.74 Asio uses std::exchange without it under C++20

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace net {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

struct Client::Impl : std::enable_shared_from_this<Client::Impl> {
    asio::io_context io;
    // The loop runs on while no read is pending (see `paused`), until close().
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
    websocket::stream<beast::tcp_stream> ws{io};
    beast::flat_buffer buffer;
    std::thread thread;
    std::deque<std::string> outgoing;  // io thread only
    bool writing = false;

    mutable std::mutex mutex;
    std::condition_variable arrived;
    std::deque<HostMessage> incoming;
    // What waits in `incoming`: the pixels of its frames, the sound of its
    // tones. Past kMaxWaitingPixels (or kMaxWaiting messages) the connection
    // is not read until the player has taken half of it; a tone that would
    // make more than kMaxWaitingSound wait is dropped. So a host cannot make
    // a player hold more than that, however fast it sends while a tone
    // plays, and the connection is read on past a flood of tones.
    std::size_t waitingPixels = 0;
    double waitingSound = 0;
    bool paused = false;
    bool isOpen = true;
    std::string reason;

    static constexpr std::size_t kMaxWaiting = 4096;
    static constexpr std::size_t kMaxWaitingPixels = std::size_t(16) << 20;
    static constexpr double kMaxWaitingSound = 2 * kMaxToneSeconds;

    bool full() const { return incoming.size() >= kMaxWaiting || waitingPixels > kMaxWaitingPixels; }

    void read() {
        ws.async_read(buffer, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->closed();
            auto m = readHostMessage(beast::buffers_to_string(self->buffer.data()));
            self->buffer.consume(self->buffer.size());
            bool goOn = true;
            {
                std::lock_guard lock(self->mutex);
                if (m && m->type == HostMessage::Type::Bye) self->reason = m->text;
                if (m && m->type == HostMessage::Type::Tone && self->waitingSound + m->seconds > kMaxWaitingSound)
                    m.reset();
                if (m) {
                    self->waitingPixels += m->pixels.size();
                    if (m->type == HostMessage::Type::Tone) self->waitingSound += m->seconds;
                    self->incoming.push_back(std::move(*m));
                }
                self->paused = self->full();
                goOn = !self->paused;
            }
            self->arrived.notify_all();
            if (goOn) self->read();
        });
    }

    // Reached from a failed read or write and from close(), so it may run more than once. The flag
    // changes under the mutex so that a caller in next() cannot miss it between testing and
    // sleeping.
    void closed() {
        {
            std::lock_guard lock(mutex);
            isOpen = false;
        }
        arrived.notify_all();
        beast::error_code ignored;
        beast::get_lowest_layer(ws).socket().close(ignored);
    }

    void send(std::string bytes) {
        outgoing.push_back(std::move(bytes));
        write();
    }

    // A Beast stream takes one async_write at a time, hence the flag. The string stays at the
    // front of the deque until the handler runs, because the buffer only points at it; adding at
    // the back does not move it.
    void write() {
        if (writing || outgoing.empty()) return;
        writing = true;
        ws.async_write(asio::buffer(outgoing.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            self->writing = false;
            self->outgoing.pop_front();
            if (ec) return self->closed();
            self->write();
        });
    }
};

Client::Client(const std::string& host, unsigned short port, const Hello& hello)
    : Client(host, port, helloMessage(hello)) {}

Client::Client(const std::string& host, unsigned short port, const std::string& firstMessage)
    : impl_(std::make_shared<Impl>()) {
    beast::error_code ec;
    tcp::resolver resolver(impl_->io);
    const auto found = resolver.resolve(host, std::to_string(port), ec);
    // A failed resolve skips the connect, so one throw reports whichever step failed.
    if (!ec) beast::get_lowest_layer(impl_->ws).connect(found, ec);
    if (ec) throw std::runtime_error("cannot connect to " + host + ":" + std::to_string(port) + ": " + ec.message());
    impl_->ws.binary(true);
    impl_->ws.read_message_max(kMaxHostMessage);
    impl_->ws.handshake(host, "/", ec);
    if (ec) throw std::runtime_error("no game at " + host + ":" + std::to_string(port) + ": " + ec.message());
    if (!firstMessage.empty()) impl_->ws.write(asio::buffer(firstMessage), ec);
    if (ec) throw std::runtime_error("connection lost: " + ec.message());
    // The first read must be pending before the thread starts: run() returns at once when the loop
    // has no work.
    impl_->read();
    impl_->thread = std::thread([impl = impl_] { impl->io.run(); });
}

Client::~Client() {
    close();
    impl_->thread.join();
    // The operations of the closed socket end at once: let them, so that no
    // handler is left holding the connection. A close() called before this
    // one stops the loop again: go on until nothing is left.
    do {
        // A stopped loop runs no handler until it is restarted.
        impl_->io.restart();
    } while (impl_->io.poll() > 0);
}

bool Client::next(HostMessage& message, std::chrono::milliseconds wait) {
    std::unique_lock lock(impl_->mutex);
    impl_->arrived.wait_for(lock, wait, [this] { return !impl_->incoming.empty() || !impl_->isOpen; });
    if (impl_->incoming.empty()) return false;
    message = std::move(impl_->incoming.front());
    impl_->incoming.pop_front();
    impl_->waitingPixels -= message.pixels.size();
    if (message.type == HostMessage::Type::Tone) impl_->waitingSound -= message.seconds;
    if (impl_->incoming.empty()) impl_->waitingSound = 0;  // no rounding left over
    if (impl_->paused && impl_->incoming.size() <= Impl::kMaxWaiting / 2 &&
        impl_->waitingPixels <= Impl::kMaxWaitingPixels / 2) {
        impl_->paused = false;
        asio::post(impl_->io, [impl = impl_] { impl->read(); });
    }
    return true;
}

bool Client::open() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->isOpen;
}

std::string Client::closeReason() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->reason;
}

void Client::sendKey(const platform::KeyEvent& key, std::uint32_t epoch, std::uint32_t wait) {
    sendRaw(keyMessage(key, epoch, wait));
}

void Client::sendRaw(const std::string& bytes) {
    // Posted with a copy of the bytes, since the outgoing queue belongs to the io thread.
    asio::post(impl_->io, [impl = impl_, bytes] { impl->send(bytes); });
}

void Client::close() {
    asio::post(impl_->io, [impl = impl_] {
        impl->closed();
        impl->io.stop();
    });
}

bool Screen::apply(const HostMessage& m) {
    switch (m.type) {
    case HostMessage::Type::Welcome:
        seat = m.seat;
        secret = m.secret;
        note = m.note;
        return false;
    case HostMessage::Type::Palette:
        palette = m.palette;
        return true;
    case HostMessage::Type::Frame:
        // The reader refuses larger pictures; a message made elsewhere too.
        if (m.width <= 0 || m.height <= 0 || m.width > kMaxFrameWidth || m.height > kMaxFrameHeight ||
            m.pixels.size() != m.rows.size() * std::size_t(m.width))
            return false;
        if (m.width != width || m.height != height) {
            width = m.width;
            height = m.height;
            pixels.assign(std::size_t(width) * std::size_t(height), 0);
        }
        for (std::size_t i = 0; i < m.rows.size(); ++i)
            if (m.rows[i] < height)
                std::memcpy(pixels.data() + std::size_t(m.rows[i]) * std::size_t(width),
                            m.pixels.data() + i * std::size_t(width), std::size_t(width));
        return true;
    case HostMessage::Type::Status:
        status = m.status;
        return false;
    default:
        return false;
    }
}

// The last colon divides the text, so "[::1]:4000" gives host "::1" and port 4000. Five digits at
// most keep stoul in range, and 99999 then fails the port test. On false, host and port are left
// as they were.
bool splitAddress(const std::string& text, std::string& host, unsigned short& port) {
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return false;
    const std::string digits = text.substr(colon + 1);
    if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    const unsigned long v = std::stoul(digits);
    if (v == 0 || v > 65535) return false;
    host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    port = static_cast<unsigned short>(v);
    return true;
}

}  // namespace net
