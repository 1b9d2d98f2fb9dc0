#pragma once
// The text form of option values in the option store, and reading it back.
#include "sorn/src/analyzer/strategy/definition.hpp"

#include <boost/json/value.hpp>

#include <string>
#include <string_view>

namespace sorn_lib::presentation::commands {

// boolean -> "true"/"false"; string -> itself; number -> its JSON text (7000,
// 0.5, 1.0); null, arrays and objects -> compact JSON text.
std::string option_value_to_text(const boost::json::value& value);

// Schema-free typing, first rule that applies: exactly "true"/"false" ->
// boolean; [+-]digits within i64 -> integer; a finite decimal or exponent
// number -> number; anything else (inf and nan included) -> the text.
boost::json::value option_text_to_value(std::string_view text);

// Typing by the option's schema: text and select stay text; a tag list takes
// a JSON array; boolean takes "true"/"false". A text that does not fit its
// type, a number option and an unknown key (null `option`) use the
// schema-free rules.
boost::json::value option_text_to_schema_value(std::string_view text,
                                               const analyzer::strategy::OptionDefinition* option);

}  // namespace sorn_lib::presentation::commands
