#pragma once
// Window icons drawn at start-up (RGBA, 4 bytes a pixel, edges smoothed):
// a five-pointed star and a plain disc, each on a transparent ground.
#include <cstdint>
#include <vector>

namespace sorn::shell {

struct Rgb {
  std::uint8_t r, g, b;
};

std::vector<std::uint8_t> star_icon(int size, Rgb colour);
std::vector<std::uint8_t> disc_icon(int size, Rgb colour);

}  // namespace sorn::shell
