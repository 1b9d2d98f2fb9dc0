#pragma once
// A loopback HTTP(S) server for the HTTP command tests: every request is
// recorded and answered by the test's handler.
#include "fixtures/test_certificate.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace board_test {

struct HttpExchange {
  std::string method;
  std::string target;
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body;
};

struct HttpAnswer {
  unsigned status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  bool hang = false;       // never answer
  bool hang_body = false;  // send the status line and part of the body, then stall
  bool endless = false;    // 200 with a chunked body that never ends
};

class LoopbackHttpServer {
 public:
  using Handler = std::function<HttpAnswer(const HttpExchange&)>;
  explicit LoopbackHttpServer(Handler handler, const TestCertificate* tls = nullptr);
  ~LoopbackHttpServer();

  std::uint16_t port() const;
  // "http://127.0.0.1:port{path}" ("https://localhost:port{path}" with TLS)
  std::string url(const std::string& path) const;
  std::vector<HttpExchange> requests() const;

  struct State;

 private:
  // Coroutines on the server's thread hold a plain pointer: the state ends
  // with the server, after that thread, and the frames with its io_context.
  std::unique_ptr<State> state_;
};

}  // namespace board_test
