#pragma once
// Owns the one active strategy and the shared handles every new strategy is
// given. AppState keeps it behind an async reader-writer lock: the capture and
// the reading commands use the read side; set_strategy, the handle setters and
// set_options of the strategy need the write side.
#include "sorn/src/analyzer/strategy/parse_strategy.hpp"

#include <functional>
#include <memory>
#include <string>

namespace sorn_lib::analyzer::strategy {

class StrategyManager {
 public:
  using Factory = std::function<std::unique_ptr<ParseStrategy>(std::string_view id)>;

  // Starts with the factory's strategy for "prog" and no handles. The factory
  // is create_strategy unless a test supplies its own.
  explicit StrategyManager(Factory factory = {});

  ParseStrategy& strategy() { return *strategy_; }
  const ParseStrategy& strategy() const { return *strategy_; }

  // Each keeps the handle (replacing the one held) and hands a copy to the
  // active strategy.
  void set_ws_result_store(ResultStoreHandle store);
  void set_app_handle(AppHandle app);
  void set_ws_instance_manager(InstanceManagerHandle manager);
  void set_cdp_manager(CdpSlot slot);
  void set_user_info(UserProfileSlot profile);

  // Builds the strategy for `id` (unknown ids give prog), hands it the held
  // handles in the order result store, application handle, WebSocket map,
  // cdp slot, user profile, stops the old strategy and replaces it. Options
  // are not applied here.
  boost::asio::awaitable<void> set_strategy(std::string id);

  const ResultStoreHandle& ws_result_store() const { return ws_result_store_; }
  const AppHandle& app_handle() const { return app_handle_; }
  const InstanceManagerHandle& ws_instance_manager() const { return ws_instance_manager_; }
  const CdpSlot& cdp_manager() const { return cdp_manager_; }
  const UserProfileSlot& user_profile() const { return user_profile_; }

 private:
  Factory factory_;
  std::unique_ptr<ParseStrategy> strategy_;  // never empty
  AppHandle app_handle_;
  ResultStoreHandle ws_result_store_;
  InstanceManagerHandle ws_instance_manager_;
  CdpSlot cdp_manager_;
  UserProfileSlot user_profile_;
};

}  // namespace sorn_lib::analyzer::strategy
