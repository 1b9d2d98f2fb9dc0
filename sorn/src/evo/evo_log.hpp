#pragma once
// The log target every line of the evo strategy carries.
#include <string_view>

namespace sorn_lib::evo {

inline constexpr std::string_view kLogTarget = "sorn_lib::analyzer::strategy::evo";

}  // namespace sorn_lib::evo
