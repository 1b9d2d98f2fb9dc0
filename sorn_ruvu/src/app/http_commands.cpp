/*
 * Registers the two HTTP commands: each reads its text arguments, replying with the first argument
 * error, then hands the request to work_reply with the state's transfer threads, whose outcome
 * becomes the reply.
 */
#include "sorn_ruvu/src/app/board_commands.hpp"
#include "sorn_ruvu/src/app/work_reply.hpp"
#include "sorn_ruvu/src/net/http_client.hpp"

namespace sorn_ruvu_lib::app {

using sorn::shell::Args;
using sorn::shell::Reply;

void register_http_commands(sorn::shell::CommandRouter& router, const std::shared_ptr<BoardState>& state) {
  router.add_task("http_get", [state](Args args) -> boost::asio::awaitable<Reply> {
    auto url = args.text("url");
    if (!url.ok()) co_return std::move(url).take_error();
    auto headers = args.text("headers");
    if (!headers.ok()) co_return std::move(headers).take_error();
    // The task captures only the URL and the parsed header map, never state, so a transfer thread
    // holds no reference to the BoardState.
    auto work = [target = std::move(*url), map = net::build_header_map(*headers)] { return net::http_get(target, map); };
    co_return co_await work_reply(state->transfers, std::move(work));
  });

  router.add_task("http_post", [state](Args args) -> boost::asio::awaitable<Reply> {
    auto url = args.text("url");
    if (!url.ok()) co_return std::move(url).take_error();
    auto headers = args.text("headers");
    if (!headers.ok()) co_return std::move(headers).take_error();
    auto body = args.text("body");
    if (!body.ok()) co_return std::move(body).take_error();
    // The body is moved into the task, and the headers are parsed once here, before the task is
    // queued.
    auto work = [target = std::move(*url), map = net::build_header_map(*headers), content = std::move(*body)] {
      return net::http_post(target, map, content);
    };
    co_return co_await work_reply(state->transfers, std::move(work));
  });
}

}  // namespace sorn_ruvu_lib::app
