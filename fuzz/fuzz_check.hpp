#pragma once
// A harness's own invariants: a broken one aborts, so libFuzzer keeps the
// input as a crash and the corpus replay fails.
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition, what)                                                   \
  do {                                                                                \
    if (!(condition)) {                                                               \
      std::fprintf(stderr, "fuzz invariant broken at %s:%d: %s\n", __FILE__, __LINE__, \
                   (what));                                                           \
      std::abort();                                                                   \
    }                                                                                 \
  } while (0)
