// The bytes of one player's connection, as its HTTP reader and then its
// WebSocket stream read them from the socket.
//
// Two things the WebSocket stream cannot do itself happen here: the bytes a
// player sent right behind its upgrade request (a hello in the same write)
// were read with the request, and are given back first; and every frame the
// player sends is counted as it passes, whatever it holds — an empty
// continuation frame or a ping is passed over inside the stream without a
// message ever reaching the host, but it reaches the meter here. When the
// meter says "enough", the next read is held (nothing more is read from the
// socket) until the connection is let go.
#pragma once

#include <utility>  // Boost 1.74 Asio uses std::exchange without it under C++20

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace net {

// Counts the frames of a client's WebSocket byte stream, fed in any pieces.
class FrameCounter {
public:
    // The frames whose headers begin in `bytes`.
    int feed(const std::uint8_t* bytes, std::size_t size);

private:
    std::uint64_t skip_ = 0;  // payload bytes of the current frame still to pass
    std::array<std::uint8_t, 14> head_{};
    std::size_t have_ = 0;  // header bytes of the next frame got so far
};

class Wire {
public:
    using next_layer_type = boost::asio::ip::tcp::socket;
    using executor_type = next_layer_type::executor_type;
    // Given what a chunk of bytes held (frames, bytes): false to hold the
    // reads from then on.
    using Meter = std::function<bool(int frames, std::size_t bytes)>;

    explicit Wire(boost::asio::ip::tcp::socket socket) : stream_(std::move(socket)), hold_(stream_.get_executor()) {}

    executor_type get_executor() noexcept { return stream_.get_executor(); }
    next_layer_type& next_layer() noexcept { return stream_; }
    const next_layer_type& next_layer() const noexcept { return stream_; }

    // Bytes already read from the socket: the next reads take them first.
    void putBack(boost::beast::flat_buffer& bytes) {
        auto room = pending_.prepare(bytes.size());
        pending_.commit(boost::asio::buffer_copy(room, bytes.data()));
        bytes.consume(bytes.size());
    }
    // From now on every chunk read is counted as WebSocket frames.
    void meter(Meter m) { meter_ = std::move(m); }
    // Ends a held read (the connection is being closed).
    void letGo() {
        held_ = false;
        hold_.cancel();
    }

    template <class MutableBuffers, class Handler>
    auto async_read_some(const MutableBuffers& buffers, Handler&& handler) {
        return boost::asio::async_initiate<Handler, void(boost::beast::error_code, std::size_t)>(
            [this](auto h, const MutableBuffers& b) { startRead(std::move(h), b); }, handler, buffers);
    }

    template <class ConstBuffers, class Handler>
    auto async_write_some(const ConstBuffers& buffers, Handler&& handler) {
        return stream_.async_write_some(buffers, std::forward<Handler>(handler));
    }

private:
    template <class Handler, class MutableBuffers>
    void startRead(Handler h, const MutableBuffers& buffers) {
        namespace asio = boost::asio;
        if (held_) {
            hold_.expires_at(asio::steady_timer::time_point::max());
            hold_.async_wait([h = std::move(h)](boost::beast::error_code) mutable {
                h(boost::beast::error_code(asio::error::operation_aborted), 0);
            });
            return;
        }
        if (pending_.size() > 0) {
            const std::size_t n = asio::buffer_copy(buffers, pending_.data());
            count(buffers, n);
            pending_.consume(n);
            asio::post(stream_.get_executor(), boost::beast::bind_front_handler(std::move(h), boost::beast::error_code{}, n));
            return;
        }
        stream_.async_read_some(buffers, [this, buffers, h = std::move(h)](boost::beast::error_code ec, std::size_t n) mutable {
            if (!ec) count(buffers, n);
            h(ec, n);
        });
    }

    template <class MutableBuffers>
    void count(const MutableBuffers& buffers, std::size_t n) {
        if (!meter_ || n == 0) return;
        int frames = 0;
        const auto got = boost::beast::buffers_prefix(n, buffers);
        for (const auto b : boost::beast::buffers_range_ref(got))
            frames += counter_.feed(static_cast<const std::uint8_t*>(b.data()), b.size());
        if (!meter_(frames, n)) held_ = true;
    }

    next_layer_type stream_;
    boost::beast::flat_buffer pending_;
    Meter meter_;
    FrameCounter counter_;
    bool held_ = false;
    boost::asio::steady_timer hold_;
};

// How the WebSocket stream closes the connection under it (found by name).
inline void teardown(boost::beast::role_type role, Wire& wire, boost::beast::error_code& ec) {
    boost::beast::websocket::teardown(role, wire.next_layer(), ec);
}

template <class Handler>
void async_teardown(boost::beast::role_type role, Wire& wire, Handler&& handler) {
    boost::beast::websocket::async_teardown(role, wire.next_layer(), std::forward<Handler>(handler));
}

}  // namespace net
