/*
 * Maps a strategy id to a freshly built strategy, and collects definitions by building each of the
 * four once. Only evo and prog receive the executor; type_b and type_c take none.
 */
#include "sorn/src/analyzer/strategy/strategy_factory.hpp"

#include "sorn/src/analyzer/strategy/type_b/type_b_strategy.hpp"
#include "sorn/src/analyzer/strategy/type_c/type_c_strategy.hpp"
#include "sorn/src/evo/evo_strategy.hpp"
#include "sorn/src/prog/prog_strategy.hpp"

#include <boost/asio/system_executor.hpp>

namespace sorn_lib::analyzer::strategy {

std::unique_ptr<ParseStrategy> create_strategy(std::string_view id, boost::asio::any_io_executor executor) {
  if (id == "evo") return std::make_unique<evo::EvoStrategy>(std::move(executor));
  if (id == "type_b") return std::make_unique<type_b::TypeBStrategy>();
  if (id == "type_c") return std::make_unique<type_c::TypeCStrategy>();
  // Any id not matched above, the empty string included, builds prog.
  return std::make_unique<prog::ProgStrategy>(std::move(executor));
}

std::unique_ptr<ParseStrategy> create_strategy(std::string_view id) {
  return create_strategy(id, boost::asio::system_executor());
}

std::vector<StrategyDefinition> list_strategy_definitions() {
  std::vector<StrategyDefinition> out;
  // Each temporary strategy is destroyed right after its definition is copied out.
  for (auto id : {"prog", "evo", "type_b", "type_c"}) out.push_back(create_strategy(id)->definition());
  return out;
}

}  // namespace sorn_lib::analyzer::strategy
