#pragma once
// Semantic versions "MAJOR.MINOR.PATCH[-PRE][+BUILD]": numbers without
// leading zeros, dot-separated identifiers of [0-9A-Za-z-] after "-" and "+"
// (numeric pre-release identifiers without leading zeros either).
#include "common/core/result.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace sorn_ruvu_lib::app {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;  // without the "-"
  std::string build;        // without the "+"

  bool operator==(const SemanticVersion&) const = default;
};

// Fails with a text naming the first fault, e.g. "unexpected character `x` at 3".
sorn::Result<SemanticVersion> parse_semantic_version(std::string_view text);

}  // namespace sorn_ruvu_lib::app
