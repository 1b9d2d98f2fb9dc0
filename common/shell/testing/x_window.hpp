#pragma once
// What a window test asks of the X server about a top-level window, through
// Xlib: find it by title, read its size, capture it, type into it (XTest),
// and close it the way a window manager would (WM_DELETE_WINDOW; bare Xvfb
// has no manager).
#include "common/core/result.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sorn::shell::testing {

struct Capture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // row-major, 3 bytes a pixel
  bool uniform() const;
  // Binary PPM, viewable everywhere.
  bool save_ppm(const std::string& path) const;
};

class XDisplay {
 public:
  static sorn::Result<std::unique_ptr<XDisplay>> open(const std::string& name);
  ~XDisplay();

  // The mapped top-level window titled `title`; 0 when none appears in time.
  unsigned long wait_for_window(const std::string& title, std::chrono::milliseconds limit);
  std::string title(unsigned long window);
  std::pair<int, int> size(unsigned long window);
  sorn::Result<Capture> capture(unsigned long window);
  // Sends WM_DELETE_WINDOW, as a window manager does on a click on close.
  bool request_close(unsigned long window);

  // Keyboard input through XTest, delivered to the window holding the focus.
  // Bare Xvfb has no window manager to give it: `focus` does.
  bool focus(unsigned long window);
  // One key with optional modifiers, by X key names joined with "+":
  // "Tab", "Return", "Escape", "ctrl+comma", "shift+Tab" ("ctrl", "shift",
  // "alt" name the left modifier keys). Fails on an unknown name.
  sorn::Result<void> key(const std::string& combination);
  // Printable ASCII, "\n" as Return and "\t" as Tab; fails on anything else.
  sorn::Result<void> type_text(const std::string& text);

 private:
  explicit XDisplay(void* display) : display_(display) {}
  void* display_;  // Display*
};

}  // namespace sorn::shell::testing
