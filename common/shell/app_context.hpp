#pragma once
// The fixed description of a program that the shell needs to open its
// window: identity, the one window, its icon and the embedded front end.
// Built once at start-up (on the context thread) and read-only afterwards.
#include "common/shell/asset_table.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace sorn::shell {

struct WindowConfig {
  std::string label = "main";
  std::string title;
  int width = 800;  // inner size, logical pixels
  int height = 600;
  bool zoom_keys = true;  // Ctrl +, Ctrl -, Ctrl 0
};

struct AppContext {
  std::string product_name;
  std::string version;
  std::string identifier;  // names the application data folder
  WindowConfig window;
  int icon_size = 32;
  std::vector<std::uint8_t> icon_rgba;  // icon_size x icon_size, 4 bytes a pixel
  AssetTable assets;
};

}  // namespace sorn::shell
