#pragma once
// Fresh random ids for the messages sent into the game page, drawn from the
// system's random source (never a seeded generator the page could predict).
#include <cstddef>
#include <string>

namespace sorn_lib::evo {

// `length` lowercase hexadecimal digits: the bytes of random 64-bit values,
// least significant first.
std::string random_id_string(std::size_t length);
// Decimal text of a random number from 0 to 999999999, no leading zeros.
std::string random_u64();

}  // namespace sorn_lib::evo
