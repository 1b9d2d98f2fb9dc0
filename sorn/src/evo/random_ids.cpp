/*
 * Random identifiers: random_value fills a 64-bit value from getrandom, and random_id_string and
 * random_u64 format those values as hexadecimal or decimal text.
 */
#include "sorn/src/evo/random_ids.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <random>

namespace sorn_lib::evo {
namespace {

std::uint64_t random_value() {
  std::uint64_t value = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&value);
  std::size_t filled = 0;
  while (filled < sizeof value) {
    // A short read fills the rest on the next pass. On a failure other than an interruption, the
    // partial bytes are discarded and two 32-bit random_device draws are joined instead.
    const ssize_t got = ::getrandom(bytes + filled, sizeof value - filled, 0);
    if (got > 0) {
      filled += static_cast<std::size_t>(got);
      continue;
    }
    // getrandom only fails when interrupted or on kernels without it.
    if (errno == EINTR) continue;
    std::random_device device;
    return (std::uint64_t{device()} << 32) | device();
  }
  return value;
}

}  // namespace

std::string random_id_string(std::size_t length) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(length + 16);
  while (text.size() < length) {
    std::uint64_t value = random_value();
    for (int byte = 0; byte < 8 && text.size() < length; ++byte, value >>= 8) {
      text.push_back(kHex[(value >> 4) & 0xF]);
      text.push_back(kHex[value & 0xF]);
    }
  }
  // Trims an odd length: a length of 5 produces 6 digits, and then 5 remain.
  text.resize(length);
  return text;
}

std::string random_u64() { return std::to_string(random_value() % 1'000'000'000); }

}  // namespace sorn_lib::evo
