/*
 * Reads a pattern's text into one flat item list plus per-line start offsets, and answers which
 * bet a line gives for a sequence. The constructor splits the text at line feeds, then at ':', and
 * keeps only offsets into the text. That is why pick needs the same text passed back. Each line's
 * items are stably sorted longest suffix first, and pick returns the bet of the first one whose
 * suffix ends the sequence.
 */
#include "sorn_ruvu/src/pattern_step/step_program.hpp"

#include <algorithm>

namespace sorn_ruvu_lib::pattern_step {

namespace {

// Reads one item [pos, pos + len) of `text`; false when it is not valid.
bool read_item(std::string_view text, std::size_t pos, std::size_t len, StepItem& item) {
  const std::string_view piece = text.substr(pos, len);
  const std::size_t hyphen = piece.find('-');
  // "OX-O" splits at 2 into suffix "OX" and bet 'O'. "-O" fails for having an empty suffix. A
  // piece with no '-' fails too, and so does an empty piece.
  if (hyphen == std::string_view::npos || hyphen == 0) return false;
  // Exactly two parts: the bet is one byte and is not a second hyphen.
  if (piece.size() - hyphen - 1 != 1 || piece[hyphen + 1] == '-') return false;
  // `pos` is already an offset into the whole text, and the suffix starts where the item starts.
  item.suffix_pos = pos;
  item.suffix_len = hyphen;
  item.bet = piece[hyphen + 1];
  return true;
}

}  // namespace

StepProgram::StepProgram(std::string_view text) {
  std::size_t line_begin = 0;
  // `<=` lets a last line without a trailing line feed be read. If the text ends in '\n', the
  // final pass sees an empty line and skips it.
  while (line_begin <= text.size()) {
    std::size_t line_end = text.find('\n', line_begin);
    if (line_end == std::string_view::npos) line_end = text.size();
    // Empty lines add no line, so line numbers count only non-empty lines. A non-empty line whose
    // items are all invalid still gets a line, with an empty item range.
    if (line_end > line_begin) {
      const std::size_t first = items_.size();
      std::size_t item_begin = line_begin;
      // `<=` makes sure the piece after the last ':' (or the whole line when it has no ':') is
      // read. A trailing ':' leaves an empty piece that read_item rejects.
      while (item_begin <= line_end) {
        std::size_t item_end = text.find(':', item_begin);
        // A ':' found beyond this line belongs to a later line, so the item ends at the line end.
        if (item_end == std::string_view::npos || item_end > line_end) item_end = line_end;
        StepItem item;
        if (read_item(text, item_begin, item_end - item_begin, item)) items_.push_back(item);
        item_begin = item_end + 1;
      }
      // Only this line's items are sorted. For "O-X:XO-O:X-O" the trial order is XO-O, O-X, X-O,
      // and the two equal lengths keep their line order.
      std::stable_sort(items_.begin() + static_cast<std::ptrdiff_t>(first), items_.end(),
                       [](const StepItem& a, const StepItem& b) { return a.suffix_len > b.suffix_len; });
      // The end of this line is the start of the next. line_starts_ begins with {0}, which makes
      // lines() equal to its size minus one.
      line_starts_.push_back(items_.size());
    }
    line_begin = line_end + 1;
  }
}

std::vector<StepItem>::const_iterator StepProgram::begin(std::size_t line) const {
  // There is no bounds check here. The caller must pass line < lines(), and pick checks this
  // before using it.
  return items_.begin() + static_cast<std::ptrdiff_t>(line_starts_[line]);
}

std::vector<StepItem>::const_iterator StepProgram::end(std::size_t line) const {
  return items_.begin() + static_cast<std::ptrdiff_t>(line_starts_[line + 1]);
}

std::optional<char> StepProgram::pick(std::string_view text, std::size_t line, std::string_view sequence) const {
  if (line >= lines()) return std::nullopt;
  for (auto it = begin(line), stop = end(line); it != stop; ++it) {
    // For sequence "OXO" with items XO-X and O-O, "XO" matches first and 'X' is returned. An empty
    // sequence matches nothing because every suffix is non-empty.
    if (sequence.ends_with(text.substr(it->suffix_pos, it->suffix_len))) return it->bet;
  }
  return std::nullopt;
}

}  // namespace sorn_ruvu_lib::pattern_step
