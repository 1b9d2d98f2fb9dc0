#pragma once
// What a due time does while an earlier scheduled run is still active.
#include "common/core/result.hpp"

#include <string_view>

namespace sorn_lib::automation {

enum class ConcurrencyPolicy { skip_new, cancel_prev, queue, concurrent };

// Matched after ASCII lower-casing: "skip" or "skip_new", "cancel_prev",
// "queue", "concurrent". Else "Unknown concurrency policy: {text as given}".
sorn::Result<ConcurrencyPolicy> parse_concurrency_policy(std::string_view text);
std::string_view format_concurrency_policy(ConcurrencyPolicy policy);

}  // namespace sorn_lib::automation
