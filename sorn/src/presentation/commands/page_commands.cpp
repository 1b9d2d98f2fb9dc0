/*
 * Turns the navigate, evaluate and enable_network router commands into calls on the connected CDP
 * manager. Each registered task reads its text arguments and returns any argument error before
 * state is touched, then awaits the matching free function. Those three functions share one shape:
 * read the manager slot, fail with the not-connected text when it is empty, make the call on a
 * copy of the manager, and turn a failed call into its display text.
 */
#include "sorn/src/presentation/commands/page_commands.hpp"

#include "sorn/src/presentation/commands/command_texts.hpp"

namespace sorn_lib::presentation::commands {

namespace asio = boost::asio;
namespace json = boost::json;
using sorn::shell::Args;
using sorn::shell::Reply;

// Replies null on success; whatever value the manager's call carries is not passed on.
asio::awaitable<Reply> navigate(std::shared_ptr<app::AppState> state, std::string target_id, std::string url) {
  auto slot = co_await state->cdp_manager->read();
  if (!slot->has_value()) co_return sorn::fail(std::string(kNotConnected));
  // Declared by value, so the call below runs on a copy of the manager held in the slot.
  cdp::CdpManager manager = **slot;
  auto sent = co_await manager.cdp_navigate(std::move(target_id), std::move(url));
  if (!sent) co_return sorn::fail(sent.error().display());
  co_return json::value(nullptr);
}

asio::awaitable<Reply> evaluate(std::shared_ptr<app::AppState> state, std::string target_id, std::string expression) {
  auto slot = co_await state->cdp_manager->read();
  if (!slot->has_value()) co_return sorn::fail(std::string(kNotConnected));
  cdp::CdpManager manager = **slot;
  auto answer = co_await manager.cdp_evaluate(std::move(target_id), std::move(expression));
  if (!answer) co_return sorn::fail(answer.error().display());
  // Unlike the other two commands, the manager's answer itself becomes the reply.
  co_return std::move(*answer);
}

asio::awaitable<Reply> enable_network(std::shared_ptr<app::AppState> state, std::string target_id) {
  auto slot = co_await state->cdp_manager->read();
  if (!slot->has_value()) co_return sorn::fail(std::string(kNotConnected));
  cdp::CdpManager manager = **slot;
  auto sent = co_await manager.cdp_enable_network(std::move(target_id));
  if (!sent) co_return sorn::fail(sent.error().display());
  co_return json::value(nullptr);
}

void register_page_commands(sorn::shell::CommandRouter& router, std::shared_ptr<app::AppState> state) {
  using Task = asio::awaitable<Reply>;
  router.add_task("navigate", [state](Args args) -> Task {
    auto target_id = args.text("targetId");
    // An argument error from Args ends the task here, before url is read or any state is touched.
    if (!target_id.ok()) co_return std::move(target_id).take_error();
    auto url = args.text("url");
    if (!url.ok()) co_return std::move(url).take_error();
    co_return co_await navigate(state, std::move(*target_id), std::move(*url));
  });
  router.add_task("evaluate", [state](Args args) -> Task {
    auto target_id = args.text("targetId");
    if (!target_id.ok()) co_return std::move(target_id).take_error();
    auto expression = args.text("expression");
    if (!expression.ok()) co_return std::move(expression).take_error();
    co_return co_await evaluate(state, std::move(*target_id), std::move(*expression));
  });
  router.add_task("enable_network", [state](Args args) -> Task {
    auto target_id = args.text("targetId");
    if (!target_id.ok()) co_return std::move(target_id).take_error();
    co_return co_await enable_network(state, std::move(*target_id));
  });
}

}  // namespace sorn_lib::presentation::commands
