// The pattern-search service as the page reaches it: its settings (never
// the password itself) and the fetch, which takes the stored password when
// the page passes none. Keyring calls block for a bounded time and run on
// the blocking pool; the fetch, which may take its whole time-out, runs on
// the transfer threads.
#include "common/async/offload.hpp"
#include "common/json/writer.hpp"
#include "sorn_ruvu/src/app/board_commands.hpp"
#include "sorn_ruvu/src/app/pattern_service.hpp"
#include "sorn_ruvu/src/app/work_reply.hpp"
#include "sorn_ruvu/src/net/http_client.hpp"

#include <boost/json/object.hpp>

namespace sorn_ruvu_lib::app {

using sorn::shell::Args;
using sorn::shell::Reply;

namespace {

// {"url","user","has_password","session_only"}: session_only tells that no
// Secret Service answered, so a password lasts for this run only.
sorn::Result<std::string> describe_service(const BoardState& state) {
  PatternServiceAccount account = with_environment(load_pattern_service(state.pattern_service_path));
  bool has_password = false;
  bool session_only = false;
  if (state.environment_password) {
    has_password = true;
  } else {
    PasswordStore::Lookup lookup = state.passwords->find(account.url, account.user);
    has_password = lookup.password.has_value();
    session_only = !lookup.keyring_answered;
  }
  boost::json::object out;
  out["url"] = account.url;
  out["user"] = account.user;
  out["has_password"] = has_password;
  out["session_only"] = session_only;
  return sorn::json::to_text_in_order(out);
}

sorn::Result<std::string> save_service(const BoardState& state, const PatternServiceAccount& account,
                                       const std::string& password) {
  if (auto written = write_pattern_service(state.pattern_service_path, account); !written.ok())
    return std::move(written).take_error();
  // An empty password leaves the stored one as it is.
  if (!password.empty()) state.passwords->save(account.url, account.user, password);
  return describe_service(state);
}

// Takes no BoardState: it runs on the state's own transfer threads.
sorn::Result<std::string> fetch_with_stored_password(PasswordStore& passwords,
                                                     const std::optional<std::string>& environment_password,
                                                     const std::string& url, const std::string& user,
                                                     std::optional<std::string> password) {
  if (!password || password->empty()) password = environment_password;
  if (!password) password = passwords.find(url, user).password;
  if (!password) return sorn::fail("the pattern service password is not set");
  return net::fetch_patterns(url, user, *password);
}

boost::asio::awaitable<Reply> blocking_reply(std::function<sorn::Result<std::string>()> work) {
  auto done = co_await sorn::async::offload(std::move(work));
  if (!done.ok()) co_return std::move(done).take_error();
  co_return sorn::shell::text_reply(std::move(*done));
}

}  // namespace

void register_pattern_service_commands(sorn::shell::CommandRouter& router, std::shared_ptr<BoardState> state) {
  router.add_task("get_pattern_service", [state](Args) -> boost::asio::awaitable<Reply> {
    // Named: GCC 12 destroys a capturing lambda built inside a co_await
    // expression twice, one release too many of `state` per call.
    auto work = [state] { return describe_service(*state); };
    co_return co_await blocking_reply(std::move(work));
  });

  router.add_task("save_pattern_service", [state](Args args) -> boost::asio::awaitable<Reply> {
    auto url = args.text("url");
    if (!url.ok()) co_return std::move(url).take_error();
    auto user = args.text("user");
    if (!user.ok()) co_return std::move(user).take_error();
    auto pass = args.text("pass");
    if (!pass.ok()) co_return std::move(pass).take_error();
    PatternServiceAccount account;
    account.url = std::move(*url);
    account.user = std::move(*user);
    auto work = [state, account = std::move(account), password = std::move(*pass)] {
      return save_service(*state, account, password);
    };
    co_return co_await blocking_reply(std::move(work));
  });

  // `pass` absent, null or empty: the stored password.
  router.add_task("fetch_patterns", [state](Args args) -> boost::asio::awaitable<Reply> {
    auto url = args.text("url");
    if (!url.ok()) co_return std::move(url).take_error();
    auto user = args.text("user");
    if (!user.ok()) co_return std::move(user).take_error();
    std::optional<std::string> pass;
    if (auto given = args.optional("pass")) {
      auto text = args.text("pass");
      if (!text.ok()) co_return std::move(text).take_error();
      pass = std::move(*text);
    }
    auto work = [passwords = state->passwords, environment_password = state->environment_password,
                 target = std::move(*url), name = std::move(*user), secret = std::move(pass)] {
      return fetch_with_stored_password(*passwords, environment_password, target, name, secret);
    };
    co_return co_await work_reply(state->transfers, std::move(work));
  });
}

}  // namespace sorn_ruvu_lib::app
