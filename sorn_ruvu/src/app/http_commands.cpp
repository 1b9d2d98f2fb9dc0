#include "common/async/offload.hpp"
#include "sorn_ruvu/src/app/board_commands.hpp"
#include "sorn_ruvu/src/net/http_client.hpp"

namespace sorn_ruvu_lib::app {

using sorn::shell::Args;
using sorn::shell::Reply;

namespace {

// Runs one bounded transfer on the blocking pool; its envelope text, an
// error envelope included, is the reply.
template <class Work>
boost::asio::awaitable<Reply> transfer_reply(Work work) {
  std::string reply = co_await sorn::async::offload(std::move(work));
  co_return sorn::shell::text_reply(reply);
}

}  // namespace

void register_http_commands(sorn::shell::CommandRouter& router) {
  router.add_task("http_get", [](Args args) -> boost::asio::awaitable<Reply> {
    auto url = args.text("url");
    if (!url.ok()) co_return std::move(url).take_error();
    auto headers = args.text("headers");
    if (!headers.ok()) co_return std::move(headers).take_error();
    auto work = [target = std::move(*url), map = net::build_header_map(*headers)] { return net::http_get(target, map); };
    co_return co_await transfer_reply(std::move(work));
  });

  router.add_task("http_post", [](Args args) -> boost::asio::awaitable<Reply> {
    auto url = args.text("url");
    if (!url.ok()) co_return std::move(url).take_error();
    auto headers = args.text("headers");
    if (!headers.ok()) co_return std::move(headers).take_error();
    auto body = args.text("body");
    if (!body.ok()) co_return std::move(body).take_error();
    auto work = [target = std::move(*url), map = net::build_header_map(*headers), content = std::move(*body)] {
      return net::http_post(target, map, content);
    };
    co_return co_await transfer_reply(std::move(work));
  });
}

}  // namespace sorn_ruvu_lib::app
