#pragma once
// The live-dealer table strategy "evo".
#include "sorn/src/analyzer/strategy/game_options.hpp"
#include "sorn/src/analyzer/strategy/parse_strategy.hpp"

namespace sorn_lib::evo {

namespace strategy = sorn_lib::analyzer::strategy;

class EvoStrategy final : public strategy::ParseStrategy {
 public:
  static constexpr std::string_view kId = "evo";
  static constexpr std::string_view kLogTarget = "sorn_lib::analyzer::strategy::evo";

  EvoStrategy();

  std::string_view id() const override { return kId; }
  strategy::StrategyDefinition definition() const override;
  strategy::OptionMap get_options() const override;
  void set_options(strategy::OptionMap options) override;
  std::vector<strategy::FilterPattern> http_filters() const override { return http_filters_; }
  std::vector<strategy::FilterPattern> ws_filters() const override { return ws_filters_; }
  std::optional<strategy::FilterMatch> match_http_filter(std::string_view url) const override;
  std::optional<strategy::FilterMatch> match_ws_filter(std::string_view url) const override;
  strategy::ParseOutcome parse_http(std::string_view filter, std::string_view url,
                                    const strategy::PayloadData& payload) const override;
  strategy::ParseOutcome parse_ws(std::string_view filter, std::string_view url,
                                  const strategy::PayloadData& payload) const override;
  sorn::Result<boost::json::value> execute_command(std::string_view command,
                                                   const boost::json::value& params) const override;
  std::vector<std::string_view> supported_commands() const override;

  void set_ws_result_store(strategy::ResultStoreHandle store) override;
  void set_app_handle(strategy::AppHandle app) override;
  void set_ws_instance_manager(strategy::InstanceManagerHandle manager) override;
  void set_cdp_manager(strategy::CdpSlot slot) override;
  void set_user_info(strategy::UserProfileSlot profile) override;

  const strategy::ResultStoreHandle& ws_result_store() const { return ws_result_store_; }
  const strategy::AppHandle& app_handle() const { return app_handle_; }
  const strategy::InstanceManagerHandle& ws_instance_manager() const { return ws_instance_manager_; }
  const strategy::CdpSlot& cdp_manager() const { return cdp_manager_; }
  const strategy::UserProfileSlot& user_profile() const { return user_profile_; }

 private:
  std::vector<strategy::FilterPattern> http_filters_;
  std::vector<strategy::FilterPattern> ws_filters_;
  strategy::GameOptions options_;
  strategy::ResultStoreHandle ws_result_store_;
  strategy::AppHandle app_handle_;
  strategy::InstanceManagerHandle ws_instance_manager_;
  strategy::CdpSlot cdp_manager_;
  strategy::UserProfileSlot user_profile_;
};

}  // namespace sorn_lib::evo
