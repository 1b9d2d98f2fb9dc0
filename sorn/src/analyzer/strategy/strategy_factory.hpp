#pragma once
// Building strategies by id, and the definitions of all four.
#include "sorn/src/analyzer/strategy/parse_strategy.hpp"

#include <boost/asio/any_io_executor.hpp>

#include <memory>
#include <string_view>
#include <vector>

namespace sorn_lib::analyzer::strategy {

// "evo", "type_b", "type_c" build those (compared exactly); "prog" and every
// other text build prog. Never fails. A strategy that runs tasks of its own
// (evo's signal server, delayed checks, datagrams) runs them on `executor`.
std::unique_ptr<ParseStrategy> create_strategy(std::string_view id, boost::asio::any_io_executor executor);
// The same without the runtime (definitions, tests): such tasks run on Asio's
// system executor.
std::unique_ptr<ParseStrategy> create_strategy(std::string_view id);

// The four definitions in the order prog, evo, type_b, type_c, each from a
// freshly built strategy (built-in defaults, never the active values).
std::vector<StrategyDefinition> list_strategy_definitions();

}  // namespace sorn_lib::analyzer::strategy
