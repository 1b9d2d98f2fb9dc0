/*
 * Holds the active strategy and hands the shared handles to each strategy it builds. A setter
 * stores its handle and forwards it to the current strategy at once. set_strategy gives the new
 * strategy only the handles already set. A handle set before a switch therefore reaches both
 * strategies, and one set after reaches only the new one.
 */
#include "sorn/src/analyzer/strategy/strategy_manager.hpp"

#include "sorn/src/analyzer/strategy/strategy_factory.hpp"

namespace sorn_lib::analyzer::strategy {

// An empty factory falls back to create_strategy. factory_ is declared before strategy_, so it is
// built first and can make the initial prog strategy.
StrategyManager::StrategyManager(Factory factory)
    : factory_(factory ? std::move(factory) : Factory([](std::string_view id) { return create_strategy(id); })), strategy_(factory_("prog")) {}

void StrategyManager::set_ws_result_store(ResultStoreHandle store) {
  ws_result_store_ = std::move(store);
  strategy_->set_ws_result_store(ws_result_store_);
}

void StrategyManager::set_app_handle(AppHandle app) {
  app_handle_ = std::move(app);
  strategy_->set_app_handle(app_handle_);
}

void StrategyManager::set_ws_instance_manager(InstanceManagerHandle manager) {
  ws_instance_manager_ = std::move(manager);
  strategy_->set_ws_instance_manager(ws_instance_manager_);
}

void StrategyManager::set_cdp_manager(CdpSlot slot) {
  cdp_manager_ = std::move(slot);
  strategy_->set_cdp_manager(cdp_manager_);
}

void StrategyManager::set_user_info(UserProfileSlot profile) {
  user_profile_ = std::move(profile);
  strategy_->set_user_info(user_profile_);
}

boost::asio::awaitable<void> StrategyManager::set_strategy(std::string id) {
  auto next = factory_(id);
  if (ws_result_store_) next->set_ws_result_store(ws_result_store_);
  if (app_handle_) next->set_app_handle(app_handle_);
  if (ws_instance_manager_) next->set_ws_instance_manager(ws_instance_manager_);
  if (cdp_manager_) next->set_cdp_manager(cdp_manager_);
  if (user_profile_) next->set_user_info(user_profile_);
  // The old strategy lets go of its signal server's port before the new one
  // gets options that may bind it.
  co_await strategy_->stop();
  strategy_ = std::move(next);
}

}  // namespace sorn_lib::analyzer::strategy
