#pragma once
// The WebSocket capture's shared parts: its map of page sockets and its store
// of recent results, each a shared handle that the StrategyManager and the
// strategies hold as well.
#include "sorn/src/analyzer/websocket/instance_manager.hpp"
#include "sorn/src/analyzer/websocket/result_store.hpp"

#include <memory>

namespace sorn_lib::analyzer::websocket {

class WsHandler {
 public:
  explicit WsHandler(sorn::async::Executor ex)
      : instance_manager_(std::make_shared<WsInstanceManager>(ex)),
        result_store_(std::make_shared<WsResultStore>(ex)) {}

  const std::shared_ptr<WsInstanceManager>& instance_manager() const { return instance_manager_; }
  const std::shared_ptr<WsResultStore>& result_store() const { return result_store_; }

 private:
  std::shared_ptr<WsInstanceManager> instance_manager_;
  std::shared_ptr<WsResultStore> result_store_;
};

}  // namespace sorn_lib::analyzer::websocket
