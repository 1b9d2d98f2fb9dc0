#include "sorn_ruvu/src/app/board_commands.hpp"
#include "sorn_ruvu/src/net/blocking_call.hpp"
#include "sorn_ruvu/src/net/http_client.hpp"

#include <boost/asio/this_coro.hpp>
#include <boost/json/string.hpp>

namespace sorn_ruvu_lib::app {

using sorn::shell::Args;
using sorn::shell::Reply;

namespace {
// Only if a transfer's thread ended without an outcome.
constexpr const char* kAbandoned = R"({ "error":"the request was abandoned" })";
}  // namespace

void register_http_commands(sorn::shell::CommandRouter& router) {
  router.add_task("http_get", [](Args args) -> boost::asio::awaitable<Reply> {
    auto url = args.text("url");
    if (!url.ok()) co_return std::move(url).take_error();
    auto headers = args.text("headers");
    if (!headers.ok()) co_return std::move(headers).take_error();
    auto work = [target = std::move(*url), map = net::build_header_map(*headers)] { return net::http_get(target, map); };
    auto executor = co_await boost::asio::this_coro::executor;
    std::string reply = co_await net::run_blocking(executor, std::move(work), std::string(kAbandoned));
    co_return boost::json::value(boost::json::string(reply));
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
    auto executor = co_await boost::asio::this_coro::executor;
    std::string reply = co_await net::run_blocking(executor, std::move(work), std::string(kAbandoned));
    co_return boost::json::value(boost::json::string(reply));
  });

  router.add_task("fetch_patterns", [](Args args) -> boost::asio::awaitable<Reply> {
    auto url = args.text("url");
    if (!url.ok()) co_return std::move(url).take_error();
    auto user = args.text("user");
    if (!user.ok()) co_return std::move(user).take_error();
    auto pass = args.text("pass");
    if (!pass.ok()) co_return std::move(pass).take_error();
    auto work = [target = std::move(*url), name = std::move(*user), secret = std::move(*pass)] {
      return net::fetch_patterns(target, name, secret);
    };
    auto executor = co_await boost::asio::this_coro::executor;
    auto fetched = co_await net::run_blocking(executor, std::move(work),
                                              sorn::Result<std::string>(sorn::fail("Request error: the request was abandoned")));
    if (!fetched.ok()) co_return std::move(fetched).take_error();
    co_return boost::json::value(boost::json::string(*fetched));
  });
}

}  // namespace sorn_ruvu_lib::app
