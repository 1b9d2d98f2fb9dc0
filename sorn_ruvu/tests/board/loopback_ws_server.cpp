#include "board/loopback_ws_server.hpp"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

namespace board_test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// Hides the Stream type so newest can hold either a plain or a TLS session behind one pointer.
struct SessionBase {
  virtual ~SessionBase() = default;
  virtual asio::awaitable<void> write(std::string data, bool text) = 0;
  virtual asio::awaitable<void> ping(std::string data) = 0;
  virtual asio::awaitable<void> close() = 0;
  virtual asio::awaitable<void> drop() = 0;
  virtual asio::awaitable<void> fragmented(std::string first, std::string second, std::chrono::milliseconds pause) = 0;
};

// options.redirects and redirect_location, and every field from mutex on, are read and written
// under mutex, since both the server thread and the test thread touch them.
struct LoopbackWsServer::State {
  Options options;
  asio::io_context ioc;
  std::optional<asio::ssl::context> tls;
  tcp::acceptor acceptor{ioc};
  std::thread thread;

  mutable std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> received;
  std::vector<std::string> pongs;
  std::vector<std::string> hosts;
  std::vector<std::string> targets;
  std::size_t requests = 0;
  std::size_t sessions = 0;
  bool client_closed = false;
  std::shared_ptr<SessionBase> newest;

  template <class Pred>
  bool wait(std::chrono::milliseconds limit, Pred pred) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, limit, pred);
  }

  // Notifies after the lock is released, so woken waiters do not immediately block on the mutex.
  void note(auto change) {
    {
      std::lock_guard lock(mutex);
      change();
    }
    changed.notify_all();
  }
};

namespace {

// Held by shared_ptr so serve and a pending run_on action both keep the session alive.
template <class Stream>
struct Session : SessionBase, std::enable_shared_from_this<Session<Stream>> {
  websocket::stream<Stream> ws;
  explicit Session(websocket::stream<Stream>&& stream) : ws(std::move(stream)) {}

  asio::awaitable<void> write(std::string data, bool text) override {
    // The text or binary flag applies to the message written next.
    ws.text(text);
    co_await ws.async_write(asio::buffer(data), asio::use_awaitable);
  }
  asio::awaitable<void> ping(std::string data) override {
    // ping_data holds at most 125 bytes, the WebSocket limit for control-frame payloads.
    co_await ws.async_ping(websocket::ping_data(data.c_str()), asio::use_awaitable);
  }
  asio::awaitable<void> close() override {
    co_await ws.async_close(websocket::close_code::normal, asio::use_awaitable);
  }
  asio::awaitable<void> drop() override {
    // Closes the TCP socket with no Close frame; the read pending in serve then fails with an
    // error other than closed, so client_closed stays false.
    beast::get_lowest_layer(ws).close();
    co_return;
  }
  asio::awaitable<void> fragmented(std::string first, std::string second, std::chrono::milliseconds pause) override {
    ws.text(true);
    // fin=false leaves the message open; after the timer the second write with fin=true completes
    // it, so the client gets one text message in two frames.
    co_await ws.async_write_some(false, asio::buffer(first), asio::use_awaitable);
    asio::steady_timer timer(co_await asio::this_coro::executor, pause);
    co_await timer.async_wait(asio::use_awaitable);
    co_await ws.async_write_some(true, asio::buffer(second), asio::use_awaitable);
  }
};

template <class Stream>
asio::awaitable<void> serve(LoopbackWsServer::State* state, Stream stream) {
  beast::flat_buffer buffer;
  http::request<http::string_body> request;
  // A failed read throws, which ends this detached coroutine and the connection.
  co_await http::async_read(stream, buffer, request, asio::use_awaitable);
  bool redirect = false;
  // The redirect decision and the decrement happen under one lock, so each redirect is used by
  // exactly one handshake; with redirects = 2 the first two requests get 302 and the third is
  // upgraded. Redirected requests are counted too.
  state->note([&] {
    // A request without a Host header records an empty string.
    state->hosts.emplace_back(request[http::field::host]);
    state->targets.emplace_back(request.target());
    redirect = state->options.redirects > 0;
    if (redirect) --state->options.redirects;
    ++state->requests;
  });
  if (redirect) {
    http::response<http::string_body> response{http::status::found, 11};
    std::string location;
    {
      std::lock_guard lock(state->mutex);
      location = state->options.redirect_location;
    }
    response.set(http::field::location, location);
    response.prepare_payload();
    co_await http::async_write(stream, response, asio::use_awaitable);
    // After the 302 the coroutine ends, which closes the connection.
    co_return;
  }
  websocket::stream<Stream> ws(std::move(stream));
  // Accepts using the request that was already parsed, so the upgrade is not read twice.
  co_await ws.async_accept(request, asio::use_awaitable);
  auto session = std::make_shared<Session<Stream>>(std::move(ws));
  // Runs for control frames seen during async_read; only pong payloads are recorded, copied into
  // strings.
  session->ws.control_callback([state](websocket::frame_type kind, beast::string_view payload) {
    if (kind == websocket::frame_type::pong) state->note([&] { state->pongs.emplace_back(payload); });
  });
  // Replaces newest, so later pushes go to this session; older sessions keep being read but run_on
  // can no longer reach them.
  state->note([&] {
    state->newest = session;
    ++state->sessions;
  });
  for (;;) {
    beast::flat_buffer message;
    boost::system::error_code ec;
    // A fresh buffer each time, so each message is recorded on its own.
    co_await session->ws.async_read(message, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) {
      // closed means the client sent a Close frame; any other error, such as a dropped socket,
      // leaves client_closed unchanged.
      if (ec == websocket::error::closed) state->note([&] { state->client_closed = true; });
      co_return;
    }
    // Binary messages are read but not recorded.
    if (session->ws.got_text())
      state->note([&] { state->received.push_back(beast::buffers_to_string(message.data())); });
  }
}

asio::awaitable<void> accept_loop(LoopbackWsServer::State* state) {
  for (;;) {
    tcp::socket socket = co_await state->acceptor.async_accept(asio::use_awaitable);
    if (state->tls) {
      asio::ssl::stream<beast::tcp_stream> tls(beast::tcp_stream(std::move(socket)), *state->tls);
      asio::co_spawn(
          state->ioc,
          [state, tls = std::move(tls)]() mutable -> asio::awaitable<void> {
            // A failed handshake throws and ends only this connection's coroutine.
            co_await tls.async_handshake(asio::ssl::stream_base::server, asio::use_awaitable);
            co_await serve(state, std::move(tls));
          },
          asio::detached);
    } else {
      asio::co_spawn(state->ioc, serve(state, beast::tcp_stream(std::move(socket))), asio::detached);
    }
  }
}

// Copies newest under the lock and does nothing when no session exists yet. Exceptions from the
// action are swallowed so set_value always runs and a waiting caller cannot hang on a failed
// write. The promise is shared so the coroutine can still set it after run_on returns when wait is
// false. Called on the server thread with wait set, it would block forever.
void run_on(LoopbackWsServer::State& state, std::function<asio::awaitable<void>(SessionBase&)> action,
            bool wait = true) {
  std::shared_ptr<SessionBase> session;
  {
    std::lock_guard lock(state.mutex);
    session = state.newest;
  }
  if (!session) return;
  auto done = std::make_shared<std::promise<void>>();
  asio::co_spawn(
      state.ioc,
      [session, action, done]() -> asio::awaitable<void> {
        try {
          co_await action(*session);
        } catch (...) {
        }
        done->set_value();
      },
      asio::detached);
  if (wait) done->get_future().wait();
}

}  // namespace

// Default options: plain WebSocket, no redirects.
LoopbackWsServer::LoopbackWsServer() : LoopbackWsServer(Options{}) {}

LoopbackWsServer::LoopbackWsServer(Options options) : state_(std::make_unique<State>()) {
  state_->options = std::move(options);
  if (state_->options.tls != nullptr) {
    state_->tls.emplace(asio::ssl::context::tls_server);
    state_->tls->use_certificate_chain_file(state_->options.tls->cert_file.string());
    state_->tls->use_private_key_file(state_->options.tls->key_file.string(), asio::ssl::context::pem);
  }
  tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
  state_->acceptor.open(endpoint.protocol());
  // Lets the address be bound again while old connections from an earlier server are still
  // closing.
  state_->acceptor.set_option(tcp::acceptor::reuse_address(true));
  state_->acceptor.bind(endpoint);
  state_->acceptor.listen();
  asio::co_spawn(state_->ioc, accept_loop(state_.get()), asio::detached);
  // The thread runs the io_context until the destructor stops it.
  state_->thread = std::thread([state = state_.get()] { state->ioc.run(); });
}

LoopbackWsServer::~LoopbackWsServer() {
  state_->ioc.stop();
  state_->thread.join();
  // With the thread joined, the test-facing reference to the newest session is dropped.
  std::lock_guard lock(state_->mutex);
  state_->newest.reset();
}

// Replaces both option values; handshakes read after this call see the new count and location.
void LoopbackWsServer::redirect(int count, const std::string& location) {
  std::lock_guard lock(state_->mutex);
  state_->options.redirects = count;
  state_->options.redirect_location = location;
}

std::uint16_t LoopbackWsServer::port() const { return state_->acceptor.local_endpoint().port(); }

std::string LoopbackWsServer::url() const {
  if (state_->tls) return "wss://localhost:" + std::to_string(port()) + "/";
  return "ws://127.0.0.1:" + std::to_string(port()) + "/";
}

// sessions only ever grows, so count is the total number accepted, not how many are still open.
bool LoopbackWsServer::wait_sessions(std::size_t count, std::chrono::milliseconds limit) {
  return state_->wait(limit, [&] { return state_->sessions >= count; });
}

bool LoopbackWsServer::wait_received(std::size_t count, std::chrono::milliseconds limit) {
  return state_->wait(limit, [&] { return state_->received.size() >= count; });
}

bool LoopbackWsServer::wait_pongs(std::size_t count, std::chrono::milliseconds limit) {
  return state_->wait(limit, [&] { return state_->pongs.size() >= count; });
}

std::vector<std::string> LoopbackWsServer::pongs() const {
  std::lock_guard lock(state_->mutex);
  return state_->pongs;
}

// True once any session has ended with a Close from its client.
bool LoopbackWsServer::wait_client_close(std::chrono::milliseconds limit) {
  return state_->wait(limit, [&] { return state_->client_closed; });
}

std::vector<std::string> LoopbackWsServer::received() const {
  std::lock_guard lock(state_->mutex);
  return state_->received;
}

std::size_t LoopbackWsServer::sessions() const {
  std::lock_guard lock(state_->mutex);
  return state_->sessions;
}

// Includes handshakes answered with 302 and ones that never became sessions.
std::size_t LoopbackWsServer::handshake_requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

std::vector<std::string> LoopbackWsServer::request_hosts() const {
  std::lock_guard lock(state_->mutex);
  return state_->hosts;
}

std::vector<std::string> LoopbackWsServer::request_targets() const {
  std::lock_guard lock(state_->mutex);
  return state_->targets;
}

void LoopbackWsServer::send_text(const std::string& text) {
  run_on(*state_, [text](SessionBase& s) { return s.write(text, true); });
}

void LoopbackWsServer::send_binary(const std::string& data) {
  run_on(*state_, [data](SessionBase& s) { return s.write(data, false); });
}

void LoopbackWsServer::send_ping(const std::string& data) {
  run_on(*state_, [data](SessionBase& s) { return s.ping(data); });
}

void LoopbackWsServer::drop_newest() {
  run_on(*state_, [](SessionBase& s) { return s.drop(); });
}

void LoopbackWsServer::send_fragmented(const std::string& first, const std::string& second,
                                       std::chrono::milliseconds pause) {
  run_on(*state_, [first, second, pause](SessionBase& s) { return s.fragmented(first, second, pause); });
}

void LoopbackWsServer::close_newest() {
  // The close completes only when the client answers: not waited for.
  run_on(*state_, [](SessionBase& s) { return s.close(); }, false);
}

}  // namespace board_test
