// A pattern list as the pattern server sends it: read, and each definition's
// step program read and tried on a few road sequences.
#include "fuzz/fuzz_check.hpp"

#include "sorn_ruvu/src/pattern_step/pattern_def.hpp"
#include "sorn_ruvu/src/pattern_step/step_program.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ps = sorn_ruvu_lib::pattern_step;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto list = ps::parse_pattern_list(text);
  if (!list.ok()) {
    FUZZ_CHECK(!list.error().empty(), "an empty error text");
    return 0;
  }
  for (const auto& def : *list) {
    const ps::StepProgram program(def.pattern);
    for (std::size_t line = 0; line <= program.lines(); ++line)
      for (std::string_view sequence : {"", "P", "B", "PBPB", "BBBBBBPPPT"})
        (void)program.pick(def.pattern, line, sequence);
  }
  return 0;
}
