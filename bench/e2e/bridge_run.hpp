#pragma once
// sorn through sorn-driver (its own Chromium, the evo strategy) with one
// signal client on the loopback signal socket that reads everything.
#include "e2e/run_figures.hpp"
#include "e2e/timed_site.hpp"

namespace sorn_bench {

RunFigures run_bridge(const BenchSettings& settings);

}  // namespace sorn_bench
