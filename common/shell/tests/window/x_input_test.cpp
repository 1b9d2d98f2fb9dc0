// The test helper's keyboard: a bare X window under a private Xvfb takes the
// focus and receives the keys and text as a user would type them.
#include "common/shell/testing/x_window.hpp"
#include "common/shell/testing/xvfb.hpp"

#include <gtest/gtest.h>
// After gtest: Xlib defines macros (None, Bool) that gtest's names collide with.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <string>
#include <thread>

using namespace sorn::shell::testing;

namespace {

// What arrived as text, modifiers written out ("<ctrl>,").
std::string received(Display* display, Window window) {
  std::string text;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != KeyPress || event.xkey.window != window) continue;
      char buffer[8] = {};
      KeySym sym = NoSymbol;
      XKeyEvent plain = event.xkey;
      plain.state &= ~ControlMask;
      int n = XLookupString(&plain, buffer, sizeof buffer, &sym, nullptr);
      if (sym == XK_Shift_L || sym == XK_Control_L) continue;
      if (event.xkey.state & ControlMask) text += "<ctrl>";
      text.append(buffer, n);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return text;
}

}  // namespace

TEST(XInput, FocusedWindowReceivesKeysAndText) {
  auto xvfb = Xvfb::start();
  ASSERT_TRUE(xvfb) << xvfb.error();
  Display* own = XOpenDisplay((*xvfb)->display().c_str());
  ASSERT_NE(own, nullptr);
  Window window = XCreateSimpleWindow(own, DefaultRootWindow(own), 0, 0, 200, 100, 0, 0, 0);
  XStoreName(own, window, "keys");
  XSelectInput(own, window, KeyPressMask);
  XMapWindow(own, window);
  XSync(own, False);

  auto display = XDisplay::open((*xvfb)->display());
  ASSERT_TRUE(display) << display.error();
  unsigned long found = (*display)->wait_for_window("keys", std::chrono::seconds(10));
  ASSERT_EQ(found, window);
  ASSERT_TRUE((*display)->focus(found));
  ASSERT_TRUE((*display)->type_text("http://a.b:8888/X?y=1\t"));
  ASSERT_TRUE((*display)->key("ctrl+comma"));
  ASSERT_TRUE((*display)->key("Return"));

  EXPECT_EQ(received(own, window), "http://a.b:8888/X?y=1\t<ctrl>,\r");
  EXPECT_FALSE((*display)->key("ctrl+NoSuchKey"));
  EXPECT_FALSE((*display)->type_text("\x01"));
  XCloseDisplay(own);
}
