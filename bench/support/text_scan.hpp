#pragma once
// The unsigned number written right after `key` in `text` (its first
// occurrence); nullopt when the key is missing or no digit follows it.
#include <cstdint>
#include <optional>
#include <string_view>

namespace sorn_bench {

std::optional<std::uint64_t> number_after(std::string_view text, std::string_view key);

}  // namespace sorn_bench
