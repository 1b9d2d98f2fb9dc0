#pragma once
// Builds the application context on a thread of its own with an 8 MiB stack
// and waits for it, so a deep build never runs on the main thread's stack.
// Fails with "unable to create thread with 8MiB stack" when the thread
// cannot start, or with the build's own failure text when it throws.
#include "common/core/result.hpp"
#include "common/shell/app_context.hpp"

#include <cstddef>
#include <functional>

namespace sorn::shell {

inline constexpr std::size_t kContextStackSize = 8 * 1024 * 1024;

sorn::Result<AppContext> build_context_on_large_stack(const std::function<AppContext()>& build);

}  // namespace sorn::shell
