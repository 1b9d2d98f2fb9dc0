/*
 * Renders square RGBA icons. draw() tests sixteen sample points in each pixel against a shape test
 * and sets alpha to the share covered, so edges come out partly transparent. The colour stays the
 * same everywhere. star_icon tests points against a ten-vertex star outline with even-odd ray
 * crossing, and disc_icon tests the distance from the centre.
 */
#include "common/shell/window_icon.hpp"

#include <array>
#include <cmath>
#include <functional>
#include <numbers>

namespace sorn::shell {

namespace {

// 4 x 4 samples per pixel give the alpha of the edge pixels.
std::vector<std::uint8_t> draw(int size, Rgb colour, const std::function<bool(double, double)>& inside) {
  std::vector<std::uint8_t> pixels;
  // Four bytes a pixel, rows top to bottom, so the result holds size*size*4 bytes.
  pixels.reserve(static_cast<std::size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      int hits = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) hits += inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4) ? 1 : 0;
      // Example: 8 of 16 samples inside give alpha 8*255/16 = 127; all 16 give 255 and none gives
      // 0.
      pixels.insert(pixels.end(), {colour.r, colour.g, colour.b, static_cast<std::uint8_t>(hits * 255 / 16)});
    }
  }
  return pixels;
}

}  // namespace

std::vector<std::uint8_t> star_icon(int size, Rgb colour) {
  // With size 64 the outer radius is 30.72 and the inner about 11.74.
  const double centre = size / 2.0, outer = size * 0.48, inner = outer * 0.382;
  std::array<std::pair<double, double>, 10> points;
  for (int i = 0; i < 10; ++i) {
    // Starting at -pi/2 puts the first outer point at the top, since y grows downward. Vertices
    // then step by 36 degrees, alternating outer and inner.
    double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
    double radius = i % 2 == 0 ? outer : inner;
    points[i] = {centre + radius * std::cos(angle), centre + radius * std::sin(angle)};
  }
  return draw(size, colour, [&](double x, double y) {
    bool in = false;
    for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
      auto [xi, yi] = points[i];
      auto [xj, yj] = points[j];
      // Even-odd rule: the state flips each time a ray to the right crosses edge j-i. The y test
      // is true only when yi and yj lie on opposite sides, so the division never meets yj == yi.
      if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
  });
}

std::vector<std::uint8_t> disc_icon(int size, Rgb colour) {
  const double centre = size / 2.0, radius = size * 0.46;
  return draw(size, colour, [&](double x, double y) {
    return (x - centre) * (x - centre) + (y - centre) * (y - centre) <= radius * radius;
  });
}

}  // namespace sorn::shell
