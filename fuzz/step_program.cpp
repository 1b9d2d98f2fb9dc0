// The step-program grammar: every kept item lies inside the text, has a
// non-empty suffix, and each line's items are longest suffix first; a pick
// gives a bet of a matching item or none. The input's last line doubles as
// the road sequence.
#include "fuzz/fuzz_check.hpp"

#include "sorn_ruvu/src/pattern_step/step_program.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ps = sorn_ruvu_lib::pattern_step;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ps::StepProgram program(text);
  const auto cut = text.rfind('\n');
  const std::string_view sequence = cut == std::string_view::npos ? text : text.substr(cut + 1);

  for (std::size_t line = 0; line < program.lines(); ++line) {
    std::size_t previous_length = SIZE_MAX;
    for (auto item = program.begin(line); item != program.end(line); ++item) {
      FUZZ_CHECK(item->suffix_len > 0, "an empty suffix was kept");
      FUZZ_CHECK(item->suffix_pos + item->suffix_len <= text.size(), "an item outside the text");
      FUZZ_CHECK(item->suffix_len <= previous_length, "items not longest suffix first");
      previous_length = item->suffix_len;
    }
    if (auto bet = program.pick(text, line, sequence)) {
      bool found = false;
      for (auto item = program.begin(line); item != program.end(line); ++item)
        found |= item->bet == *bet && sequence.ends_with(text.substr(item->suffix_pos, item->suffix_len));
      FUZZ_CHECK(found, "a pick no matching item gives");
    }
  }
  FUZZ_CHECK(!program.pick(text, program.lines(), sequence), "a pick past the last line");
  return 0;
}
