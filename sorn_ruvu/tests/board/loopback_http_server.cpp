#include "board/loopback_http_server.hpp"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <cctype>
#include <mutex>
#include <optional>
#include <thread>

namespace board_test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// handler and tls are set in the constructor before the thread starts; requests is guarded by
// mutex because serve appends to it while requests() copies it.
struct LoopbackHttpServer::State {
  Handler handler;
  asio::io_context ioc;
  std::optional<asio::ssl::context> tls;
  // Constructed from ioc, so it must stay declared after ioc; it is then destroyed before ioc.
  tcp::acceptor acceptor{ioc};
  std::thread thread;
  mutable std::mutex mutex;
  std::vector<HttpExchange> requests;
};

namespace {

// Works for both tcp_stream and the TLS stream; the stream is owned by the coroutine frame and
// closes when the coroutine ends.
template <class Stream>
asio::awaitable<void> serve(LoopbackHttpServer::State* state, Stream stream) {
  // Kept outside the loop so bytes read past one request stay available for the next read on the
  // connection.
  beast::flat_buffer buffer;
  for (;;) {
    http::request<http::string_body> request;
    boost::system::error_code ec;
    co_await http::async_read(stream, buffer, request, asio::redirect_error(asio::use_awaitable, ec));
    // Any read error ends the connection quietly, including the peer closing a keep-alive
    // connection.
    if (ec) co_return;
    HttpExchange exchange{std::string(request.method_string()), std::string(request.target()), {}, request.body()};
    for (const auto& field : request) {
      std::string name(field.name_string());
      // Lower-casing lets tests look up headers regardless of the client's casing; the unsigned
      // char cast keeps tolower defined for bytes above 127. A repeated header keeps only its last
      // value.
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      exchange.headers[name] = std::string(field.value());
    }
    {
      std::lock_guard lock(state->mutex);
      // Recorded before the handler runs, so a request that is answered with hang still shows up
      // in requests().
      state->requests.push_back(exchange);
    }
    HttpAnswer answer = state->handler(exchange);
    if (answer.endless) {
      // No Content-Length, so the body can only end with a zero-size chunk, and none is ever sent.
      std::string head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
      co_await asio::async_write(stream, asio::buffer(head), asio::redirect_error(asio::use_awaitable, ec));
      // Hex 4000 is 16384, matching the 0x4000 'x' bytes; writing repeats until a write fails, for
      // example because the client closed.
      const std::string chunk = "4000\r\n" + std::string(0x4000, 'x') + "\r\n";
      while (!ec) co_await asio::async_write(stream, asio::buffer(chunk), asio::redirect_error(asio::use_awaitable, ec));
      co_return;
    }
    if (answer.hang || answer.hang_body) {
      if (answer.hang_body) {
        // Declares 1000 body bytes but sends only the 7 of "partial", so the client keeps waiting
        // for the rest.
        std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\npartial";
        co_await asio::async_write(stream, asio::buffer(head), asio::use_awaitable);
      }
      // Holds the connection open for an hour, or until the io_context is stopped and its pending
      // frames are destroyed.
      asio::steady_timer forever(co_await asio::this_coro::executor, std::chrono::hours(1));
      co_await forever.async_wait(asio::redirect_error(asio::use_awaitable, ec));
      co_return;
    }
    // 11 selects HTTP/1.1; the handler's status number is cast as given.
    http::response<http::string_body> response{static_cast<http::status>(answer.status), 11};
    for (const auto& [name, value] : answer.headers) response.set(name, value);
    response.body() = answer.body;
    // Applied after the handler's headers, so the body length sets Content-Length.
    response.prepare_payload();
    co_await http::async_write(stream, response, asio::redirect_error(asio::use_awaitable, ec));
    // On success the loop goes on to read the next request on the same connection.
    if (ec) co_return;
  }
}

// Each connection runs in its own detached coroutine, so a stalled connection does not hold up
// accepting others.
asio::awaitable<void> accept_loop(LoopbackHttpServer::State* state) {
  for (;;) {
    tcp::socket socket = co_await state->acceptor.async_accept(asio::use_awaitable);
    if (state->tls) {
      // The TLS stream is moved into the lambda's capture so it lives as long as the handshake and
      // serve; a failed handshake just drops the connection.
      asio::ssl::stream<beast::tcp_stream> tls(beast::tcp_stream(std::move(socket)), *state->tls);
      asio::co_spawn(
          state->ioc,
          [state, tls = std::move(tls)]() mutable -> asio::awaitable<void> {
            boost::system::error_code ec;
            co_await tls.async_handshake(asio::ssl::stream_base::server, asio::redirect_error(asio::use_awaitable, ec));
            if (!ec) co_await serve(state, std::move(tls));
          },
          asio::detached);
    } else {
      asio::co_spawn(state->ioc, serve(state, beast::tcp_stream(std::move(socket))), asio::detached);
    }
  }
}

}  // namespace

// The certificate chain and PEM key are loaded before the thread starts, so a bad file throws out
// of the constructor.
LoopbackHttpServer::LoopbackHttpServer(Handler handler, const TestCertificate* tls) : state_(std::make_unique<State>()) {
  state_->handler = std::move(handler);
  if (tls != nullptr) {
    state_->tls.emplace(asio::ssl::context::tls_server);
    state_->tls->use_certificate_chain_file(tls->cert_file.string());
    state_->tls->use_private_key_file(tls->key_file.string(), asio::ssl::context::pem);
  }
  // Port 0 lets the OS choose a free port; port() reads it back from the bound acceptor.
  tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
  state_->acceptor.open(endpoint.protocol());
  state_->acceptor.bind(endpoint);
  state_->acceptor.listen();
  // Spawned before run() so the io_context has work; without it run() would return at once.
  asio::co_spawn(state_->ioc, accept_loop(state_.get()), asio::detached);
  state_->thread = std::thread([state = state_.get()] { state->ioc.run(); });
}

// stop() makes run() return and join waits for the thread; only then is State, and with it the
// io_context and its pending coroutine frames, destroyed.
LoopbackHttpServer::~LoopbackHttpServer() {
  state_->ioc.stop();
  state_->thread.join();
}

std::uint16_t LoopbackHttpServer::port() const { return state_->acceptor.local_endpoint().port(); }

std::string LoopbackHttpServer::url(const std::string& path) const {
  if (state_->tls) return "https://localhost:" + std::to_string(port()) + path;
  return "http://127.0.0.1:" + std::to_string(port()) + path;
}

// Returns a copy taken under the lock, so the caller never sees the vector while serve is
// appending.
std::vector<HttpExchange> LoopbackHttpServer::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

}  // namespace board_test
