/*
 * Formats a card code for display. It splits off a rank character and a suit character, each
 * measured as one UTF-8 sequence, then maps each to its display text.
 */
#include "sorn/src/analyzer/strategy/card_text.hpp"

namespace sorn_lib::analyzer::strategy {
namespace {

// Byte length of the UTF-8 character that starts at `text[0]` (1 for a
// stray continuation byte, so a broken code still advances).
std::size_t char_length(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text.front());
  std::size_t length = 1;
  if (lead >= 0xF0) length = 4;
  else if (lead >= 0xE0) length = 3;
  else if (lead >= 0xC0) length = 2;
  // Clamped so a truncated sequence at the end never reads past the text; for example, lead byte
  // 0xE2 with two bytes left gives 2.
  return std::min(length, text.size());
}

std::string_view suit_symbol(std::string_view suit) {
  if (suit.size() != 1) return "?";
  switch (suit.front()) {
    case 'C': case 'c': return "♣";
    case 'D': case 'd': return "♦";
    case 'H': case 'h': return "♥";
    case 'S': case 's': return "♠";
    default: return "?";
  }
}

std::string_view rank_text(std::string_view rank) {
  // Multi-character ranks, such as a multibyte one, and the digits 2 to 9 pass through unchanged.
  if (rank.size() != 1) return rank;
  switch (rank.front()) {
    case '1': return "A";
    case 'T': case 't': return "10";
    case 'J': case 'j': return "J";
    case 'Q': case 'q': return "Q";
    case 'K': case 'k': return "K";
    default: return rank;
  }
}

}  // namespace

std::string card_text(std::string_view code) {
  if (code.size() < 2) return std::string(code);
  const auto rank = code.substr(0, char_length(code));
  const auto rest = code.substr(rank.size());
  // rest can be empty when the rank's lead byte claims the whole code, for example two bytes
  // starting with 0xC3. The empty suit then shows as "?".
  const auto suit = rest.empty() ? rest : rest.substr(0, char_length(rest));
  std::string out(suit_symbol(suit));
  out += rank_text(rank);
  return out;
}

}  // namespace sorn_lib::analyzer::strategy
