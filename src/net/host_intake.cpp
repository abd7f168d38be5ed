// A new connection: accepted, asked for the page or upgraded to a WebSocket,
// and given its hello window.
#include "net/host_impl.h"

namespace net {

// The browser client's page and scripts, built into the program: the host
// serves these and nothing else, never a file a request names.
extern const char* const kPlayHtml;
extern const char* const kPlayJs;
extern const char* const kKeysJs;

void Host::Impl::accept() {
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

void Host::Impl::start(tcp::socket socket) {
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
    s->helloTimer.cancel();
    http::async_write(s->ws.next_layer(), *response, [self = shared_from_this(), s, response](beast::error_code, std::size_t) {
        self->drop(s);
    });
}

}  // namespace net
