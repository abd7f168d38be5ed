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
    // Each connection is served by the next shard's thread in turn.
    Shard& shard = *shards[nextShard];
    nextShard = (nextShard + 1) % shards.size();
    acceptor.async_accept(shard.io, [self = shared_from_this(), &shard](beast::error_code ec, tcp::socket socket) {
        if (self->shards.front()->stopping || ec == asio::error::operation_aborted) return;
        if (ec) return self->acceptFailed(ec);
        beast::error_code gone;
        const tcp::endpoint peer = socket.remote_endpoint(gone);
        if (!gone) {
            // Frames are small and wanted at once: no waiting to fill a packet.
            socket.set_option(tcp::no_delay(true), gone);
            auto s = std::make_shared<Session>(shard, std::move(socket));
            s->id = self->nextSessionId++;
            s->address = peer.address();
            std::shared_ptr<Session> out;
            {
                std::lock_guard lock(self->doorMutex);
                out = self->makeRoom(s->address);
                self->waiting.push_back({s->address, s->id, s});
            }
            // (One that has shown the code since is not closed.)
            if (out) asio::post(out->shard->io, [self, out] {
                if (!out->greeted) self->drop(out);
            });
            asio::post(shard.io, [self, s] { self->start(s); });
        }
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
        if (!ec && !self->shards.front()->stopping) self->accept();
    });
}

std::shared_ptr<Host::Impl::Session> Host::Impl::makeRoom(const asio::ip::address& address) {
    struct Tally {
        int count = 0;
        const Waiting* oldest = nullptr;
    };
    std::map<asio::ip::address, Tally> byAddress;
    for (const Waiting& w : waiting) {
        Tally& t = byAddress[w.address];
        if (t.count++ == 0) t.oldest = &w;
    }
    const Waiting* out = nullptr;
    const auto own = byAddress.find(address);
    if (own != byAddress.end() && own->second.count >= options.maxUngreetedPerAddress) {
        out = own->second.oldest;
    } else if (int(waiting.size()) >= options.maxUngreeted) {
        const Tally* busiest = nullptr;
        for (const auto& [a, t] : byAddress)
            if (!busiest || t.count > busiest->count || (t.count == busiest->count && t.oldest->id < busiest->oldest->id))
                busiest = &t;
        out = busiest->oldest;
    }
    if (!out) return nullptr;
    auto session = out->session;
    waiting.erase(waiting.begin() + (out - waiting.data()));
    return session;
}

void Host::Impl::start(const std::shared_ptr<Session>& s) {
    Shard& shard = *s->shard;
    shard.sessions.push_back(s);
    if (shard.stopping || s->closing) return drop(s);
    s->ws.binary(true);
    s->ws.read_message_max(kMaxClientMessage);
    s->ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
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
