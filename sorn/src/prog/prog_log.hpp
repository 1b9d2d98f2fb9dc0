#pragma once
// The tag and log target every line of the prog strategy carries.
#include <string_view>

namespace sorn_lib::prog {

inline constexpr std::string_view kTag = "[Prog]";
inline constexpr std::string_view kLogTarget = "sorn_lib::analyzer::strategy::prog";

}  // namespace sorn_lib::prog
