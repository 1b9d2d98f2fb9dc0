#pragma once
// The display form of a card code: suit symbol then rank ("TS" -> "♠10",
// "1H" -> "♥A", "QX" -> "?Q"). Codes shorter than two bytes come back as
// they are; characters after the second are ignored.
#include <string>
#include <string_view>

namespace sorn_lib::analyzer::strategy {

std::string card_text(std::string_view code);

}  // namespace sorn_lib::analyzer::strategy
