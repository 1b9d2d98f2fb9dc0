#pragma once
// The interface every parse strategy implements. The StrategyManager owns the
// active strategy; the capture and the reading commands call it under the
// manager's read lock, so every operation but set_options, the handle setters
// and stop must be safe to call concurrently (mutable tables sit behind the
// strategy's own locks). Operations with a body here are the defaults.
#include "sorn/src/analyzer/strategy/definition.hpp"
#include "sorn/src/analyzer/strategy/filter_pattern.hpp"
#include "sorn/src/analyzer/strategy/parse_result.hpp"
#include "sorn/src/analyzer/strategy/payload_data.hpp"
#include "sorn/src/analyzer/strategy/shared_handles.hpp"

#include "common/core/result.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/json/object.hpp>

#include <optional>
#include <string_view>
#include <vector>

namespace sorn_lib::analyzer::strategy {

// Option key -> current value.
using OptionMap = boost::json::object;
using ParseOutcome = std::optional<StrategyParseResult>;

class ParseStrategy {
 public:
  virtual ~ParseStrategy() = default;

  virtual std::string_view id() const = 0;
  virtual StrategyDefinition definition() const = 0;
  virtual OptionMap get_options() const = 0;
  // Applies the keys the strategy knows; never fails. Needs the write lock.
  virtual void set_options(OptionMap options) = 0;
  virtual std::vector<FilterPattern> http_filters() const = 0;
  virtual std::vector<FilterPattern> ws_filters() const = 0;
  virtual std::optional<FilterMatch> match_http_filter(std::string_view url) const = 0;
  virtual std::optional<FilterMatch> match_ws_filter(std::string_view url) const = 0;
  virtual ParseOutcome parse_http(std::string_view filter, std::string_view url, const PayloadData& payload) const = 0;
  virtual ParseOutcome parse_ws(std::string_view filter, std::string_view url, const PayloadData& payload) const = 0;
  // Frames the page sends; ignored unless a strategy reads them.
  virtual ParseOutcome parse_ws_sent(std::string_view filter, std::string_view url, const PayloadData& payload) const;
  // Match the URL with the strategy's own filter, build the payload from the
  // text and parse it.
  virtual ParseOutcome analyze_http(std::string_view url, std::string_view text) const;
  virtual ParseOutcome analyze_ws(std::string_view url, std::string_view text) const;
  // `params` is null when the caller gave none. An unsupported command fails
  // with the strategy's own text.
  virtual sorn::Result<boost::json::value> execute_command(std::string_view command,
                                                           const boost::json::value& params) const = 0;
  virtual std::vector<std::string_view> supported_commands() const = 0;

  // Shared handles, injected right after construction (write lock). A
  // strategy that keeps one replaces the one it held; the defaults drop it.
  virtual void set_ws_result_store(ResultStoreHandle store);
  virtual void set_app_handle(AppHandle app);
  virtual void set_ws_instance_manager(InstanceManagerHandle manager);
  virtual void set_cdp_manager(CdpSlot slot);
  virtual void set_user_info(UserProfileSlot profile);

  // Called by the manager before it releases a replaced strategy: a game
  // strategy closes its signal server's listener (so the next strategy can
  // bind the port) and ends its bet handler. Nothing by default.
  virtual boost::asio::awaitable<void> stop();
};

}  // namespace sorn_lib::analyzer::strategy
