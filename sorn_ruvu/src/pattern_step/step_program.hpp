#pragma once
// The step program of a pattern: its `pattern` text read as lines (steps) of
// (suffix, bet) items. Lines are the non-empty pieces between line feeds,
// nothing trimmed; an item is valid when splitting it at '-' gives exactly
// two parts, a non-empty suffix and a one-byte bet. Invalid items are skipped.
//
// Each line's items are kept longest suffix first (equal lengths in line
// order), which is the order the engine tries them in. The program refers to
// the text by offsets, so it stays valid when the text it was read from is
// moved; pass that same text to the accessors.
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace sorn_ruvu_lib::pattern_step {

struct StepItem {
  std::size_t suffix_pos = 0;  // offset into the pattern text
  std::size_t suffix_len = 0;
  char bet = 0;
};

class StepProgram {
 public:
  StepProgram() = default;
  explicit StepProgram(std::string_view text);

  // Number of lines n.
  std::size_t lines() const { return line_starts_.size() - 1; }
  // Items of `line` (< lines()), in trial order.
  std::vector<StepItem>::const_iterator begin(std::size_t line) const;
  std::vector<StepItem>::const_iterator end(std::size_t line) const;

  // The bet of the first item of `line` whose suffix ends `sequence`; nullopt
  // when none matches or `line` is not below lines().
  std::optional<char> pick(std::string_view text, std::size_t line, std::string_view sequence) const;

 private:
  std::vector<StepItem> items_;
  std::vector<std::size_t> line_starts_{0};  // line i holds items_[starts[i], starts[i+1])
};

}  // namespace sorn_ruvu_lib::pattern_step
