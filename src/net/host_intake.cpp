// A new connection: accepted, asked for the page or upgraded to a WebSocket,
// and given its hello window.
#include "net/host_impl.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <map>

namespace net {

// The browser client's page and scripts, built into the program: the host
// serves these and nothing else, never a file a request names.
extern const char* const kPlayHtml;
extern const char* const kPlayJs;
extern const char* const kKeysJs;

void Host::Impl::accept() {
    acceptor.async_accept([self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
        if (self->stopping || ec == asio::error::operation_aborted) return;
        if (ec) return self->acceptFailed(ec);
        self->start(std::move(socket));
        self->accept();
    });
}

// Out of descriptors (or of buffers), accepting again at once would fail at
// once, for as long as it lasts: the network thread would spin. Instead the
// connection waiting first is taken with the descriptor kept for this and
// closed (so the waiting ones do not pile up unanswered), and the next
// accept comes after a pause.
void Host::Impl::acceptFailed(const beast::error_code& ec) {
    if (ec.category() == asio::error::get_system_category() && (ec.value() == EMFILE || ec.value() == ENFILE) &&
        reserveFd >= 0) {
        ::close(reserveFd);
        const int fd = ::accept4(acceptor.native_handle(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) ::close(fd);
        reserveFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
    acceptPause.expires_after(std::chrono::milliseconds(50));
    acceptPause.async_wait([self = shared_from_this()](beast::error_code ec) {
        if (!ec && !self->stopping) self->accept();
    });
}

void Host::Impl::makeRoom(const asio::ip::address& address) {
    struct Tally {
        int count = 0;
        std::shared_ptr<Session> oldest;  // sessions are in the order they came
    };
    std::map<asio::ip::address, Tally> byAddress;
    int total = 0;
    for (const auto& s : sessions) {
        if (!ungreeted(*s)) continue;
        Tally& t = byAddress[s->address];
        if (t.count++ == 0) t.oldest = s;
        ++total;
    }
    const auto own = byAddress.find(address);
    if (own != byAddress.end() && own->second.count >= options.maxUngreetedPerAddress) return drop(own->second.oldest);
    if (total < options.maxUngreeted) return;
    const Tally* busiest = nullptr;
    for (const auto& [a, t] : byAddress)
        if (!busiest || t.count > busiest->count || (t.count == busiest->count && t.oldest->id < busiest->oldest->id))
            busiest = &t;
    drop(busiest->oldest);
}

void Host::Impl::start(tcp::socket socket) {
    beast::error_code ec;
    const tcp::endpoint peer = socket.remote_endpoint(ec);
    if (ec) return;  // gone already
    makeRoom(peer.address());
    auto s = std::make_shared<Session>(weak_from_this(), std::move(socket));
    s->id = nextSessionId++;
    s->address = peer.address();
    s->ws.binary(true);
    s->ws.read_message_max(kMaxClientMessage);
    s->ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    sessions.push_back(s);
    s->helloTimer.expires_after(options.helloTimeout);
    s->helloTimer.async_wait([self = shared_from_this(), s](beast::error_code ec) {
        if (!ec && !s->greeted) self->close(s, "no hello");
    });
    // A browser asks for the page first, then opens the WebSocket.
    auto request = std::make_shared<http::request_parser<http::empty_body>>();
    request->header_limit(8192);
    http::async_read(s->ws.next_layer(), s->buffer, *request, [self = shared_from_this(), s, request](beast::error_code ec, std::size_t) {
        if (ec || s->closing) return self->drop(s);
        if (!websocket::is_upgrade(request->get())) return self->serve(s, request->get());
        // What came behind the request (a hello in the same write) is the
        // WebSocket's, and every frame from here on is counted.
        Wire& wire = s->ws.next_layer();
        wire.putBack(s->buffer);
        wire.meter([self = std::weak_ptr(self), session = std::weak_ptr(s)](int frames, std::size_t bytes) {
            const auto h = self.lock();
            const auto ss = session.lock();
            return !h || !ss || h->meter(*ss, frames, bytes);
        });
        s->ws.async_accept(request->get(), [self, s](beast::error_code ec) {
            if (ec) return self->drop(s);
            s->accepted = true;
            if (s->closing) return self->drop(s);
            self->read(s);
        });
    });
}

void Host::Impl::serve(const std::shared_ptr<Session>& s, const http::request<http::empty_body>& request) {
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
    // The hello window stays: a reader too slow for the page is closed by it.
    http::async_write(s->ws.next_layer(), *response, [self = shared_from_this(), s, response](beast::error_code, std::size_t) {
        self->drop(s);
    });
}

}  // namespace net
