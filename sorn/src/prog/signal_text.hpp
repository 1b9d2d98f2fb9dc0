#pragma once
// How the lobby frames' fields become the texts that game records, parse
// results and signal messages carry.
#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorn_lib::prog {

// A string unchanged, an integer as its decimal text; anything else none.
std::optional<std::string> json_field_text(const boost::json::value& value);

// The game id field of a command body: "id" for "game" and "timer";
// "game" for the betting phases and "startDealing"; for "gameresult" "id"
// whenever the key exists, else "gameId"; none for other words.
std::optional<std::string> extract_game_id(std::string_view word, const boost::json::value& body);

// The body's "value" as text: a string unchanged, an integer within i64 as
// decimal, any other number as the double's shortest digits without
// exponent (15.0 gives "15"), null, booleans, arrays and objects as compact
// JSON; none when absent.
std::optional<std::string> signal_value_text(const boost::json::value& body);

// A counter field: a decimal text with one optional sign that fits i32, else
// an integer within i64 cut to its low 32 bits, else 0 (absent included).
std::int32_t counter_value(const boost::json::value* value);

}  // namespace sorn_lib::prog
