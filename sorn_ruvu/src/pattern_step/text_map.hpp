#pragma once
// Hash maps keyed by text that can be looked up with a string_view, so the
// engine's per-round lookups build no temporary strings.
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace sorn_ruvu_lib::pattern_step {

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

template <class Value>
using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

}  // namespace sorn_ruvu_lib::pattern_step
