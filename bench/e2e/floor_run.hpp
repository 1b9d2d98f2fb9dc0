#pragma once
// The floor: a bare DevTools client on a page of its own headless Chromium
// that only receives the page's frame events.
#include "e2e/run_figures.hpp"
#include "e2e/timed_site.hpp"

namespace sorn_bench {

RunFigures run_floor(const BenchSettings& settings);

}  // namespace sorn_bench
