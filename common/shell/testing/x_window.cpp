/*
 * Wraps one Xlib connection for window tests, with every method going through the stored Display
 * pointer. open installs a process-wide handler that ignores X errors, so calls on a vanished
 * window fail softly instead of ending the test. wait_for_window finds the program's window by
 * title, and size and capture read it. focus must run before key and type_text, because XTest
 * events go to the focused window. request_close sends the message a window manager would send.
 */
#include "common/shell/testing/x_window.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <functional>
#include <thread>

namespace sorn::shell::testing {

namespace {

Display* as_display(void* display) { return static_cast<Display*>(display); }

// Returning 0 swallows the error; the failing call reports its own failure value.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

}  // namespace

// Compares every pixel with pixel 0, hence the start at byte 3; an empty or one-pixel capture
// counts as uniform. Example: {255,255,255, 255,255,254} differs at byte 5 and gives false.
bool Capture::uniform() const {
  for (std::size_t i = 3; i + 2 < rgb.size(); i += 3)
    if (rgb[i] != rgb[0] || rgb[i + 1] != rgb[1] || rgb[i + 2] != rgb[2]) return false;
  return true;
}

// Writes a header such as "P6\n2 1\n255\n" for a 2×1 capture, then the 6 raw bytes. Returns true
// only if every byte was written and fclose succeeded.
bool Capture::save_ppm(const std::string& path) const {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  std::fprintf(file, "P6\n%d %d\n255\n", width, height);
  bool ok = std::fwrite(rgb.data(), 1, rgb.size(), file) == rgb.size();
  return std::fclose(file) == 0 && ok;
}

// XSetErrorHandler applies to the whole process, not just this connection.
sorn::Result<std::unique_ptr<XDisplay>> XDisplay::open(const std::string& name) {
  Display* display = XOpenDisplay(name.c_str());
  if (display == nullptr) return sorn::fail("cannot open display " + name);
  // Windows come and go under us while we walk the tree.
  XSetErrorHandler(ignore_errors);
  return std::unique_ptr<XDisplay>(new XDisplay(display));
}

// Only open constructs an XDisplay and it returns a unique_ptr, so each connection is closed
// exactly once.
XDisplay::~XDisplay() { XCloseDisplay(as_display(display_)); }

// Prefers _NET_WM_NAME read as UTF8_STRING, where count is the byte length of the 8-bit data.
// Otherwise it falls back to the WM_NAME text from XFetchName, and returns empty when neither is
// set.
std::string XDisplay::title(unsigned long window) {
  Display* display = as_display(display_);
  Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string text;
  if (XGetWindowProperty(display, window, net_wm_name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
          Success &&
      data != nullptr) {
    text.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
    return text;
  }
  char* name = nullptr;
  if (XFetchName(display, window, &name) && name != nullptr) {
    text = name;
    XFree(name);
  }
  return text;
}

// Scans only direct children of the root every 100 ms and takes the first viewable one whose title
// matches exactly. Bare Xvfb has no manager to reparent top-level windows, so they stay children
// of the root.
unsigned long XDisplay::wait_for_window(const std::string& title_text, std::chrono::milliseconds limit) {
  Display* display = as_display(display_);
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned int count = 0;
    unsigned long found = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &count)) {
      for (unsigned int i = 0; i < count && found == 0; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
            title(children[i]) == title_text)
          found = children[i];
      }
      // The child list is freed every round, whether or not a match was found.
      if (children != nullptr) XFree(children);
    }
    if (found != 0) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return 0;
}

std::pair<int, int> XDisplay::size(unsigned long window) {
  XWindowAttributes attributes;
  // Returns {0, 0} when the attributes cannot be read, for example for a destroyed window; capture
  // treats that as failure.
  if (!XGetWindowAttributes(as_display(display_), window, &attributes)) return {0, 0};
  return {attributes.width, attributes.height};
}

sorn::Result<Capture> XDisplay::capture(unsigned long window) {
  Display* display = as_display(display_);
  auto [width, height] = size(window);
  if (width == 0 || height == 0) return sorn::fail("window has no size");
  XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
  if (image == nullptr) return sorn::fail("XGetImage failed");
  Capture capture;
  capture.width = width;
  capture.height = height;
  capture.rgb.reserve(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned long pixel = XGetPixel(image, x, y);
      // The fixed shifts take the pixel as 0xRRGGBB, 8 bits per channel, as on the 24-bit screen
      // Xvfb::start requests; e.g. 0xFF8000 gives 255, 128, 0.
      capture.rgb.push_back(static_cast<std::uint8_t>((pixel & image->red_mask) >> 16));
      capture.rgb.push_back(static_cast<std::uint8_t>((pixel & image->green_mask) >> 8));
      capture.rgb.push_back(static_cast<std::uint8_t>(pixel & image->blue_mask));
    }
  }
  XDestroyImage(image);
  return capture;
}

// Builds a WM_PROTOCOLS ClientMessage with WM_DELETE_WINDOW in data.l[0]. An empty event mask
// makes the server deliver it to the window's creator.
bool XDisplay::request_close(unsigned long window) {
  Display* display = as_display(display_);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  Status sent = XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
  // True only means the request was queued and flushed, not that the program reacted.
  return sent != 0;
}

namespace {

// Gives X and the toolkit time to take each key in order.
void settle(Display* display) {
  // XSync waits until the server has processed every queued request, including XTest events; the
  // 30 ms then gives the toolkit time to handle them.
  XFlush(display);
  XSync(display, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

KeySym modifier_keysym(const std::string& name) {
  // Only these lowercase short names map to modifiers; every other name goes to XStringToKeysym,
  // which expects X keysym names such as "Tab" or "comma".
  if (name == "ctrl") return XK_Control_L;
  if (name == "shift") return XK_Shift_L;
  if (name == "alt") return XK_Alt_L;
  return NoSymbol;
}

// Presses `keycodes` in order and releases them in reverse.
void chord(Display* display, const std::vector<KeyCode>& keycodes) {
  // All keys go down before any comes up, so "ctrl+comma" holds Control while comma is pressed;
  // releases run in reverse order.
  for (KeyCode code : keycodes) XTestFakeKeyEvent(display, code, True, CurrentTime);
  for (auto it = keycodes.rbegin(); it != keycodes.rend(); ++it) XTestFakeKeyEvent(display, *it, False, CurrentTime);
  settle(display);
}

}  // namespace

bool XDisplay::focus(unsigned long window) {
  Display* display = as_display(display_);
  XRaiseWindow(display, window);
  // Focus is set directly; bare Xvfb has no window manager to grant it. The XGetInputFocus check
  // after settle confirms the server took it.
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  settle(display);
  Window focused = 0;
  int revert = 0;
  XGetInputFocus(display, &focused, &revert);
  return focused == window;
}

sorn::Result<void> XDisplay::key(const std::string& combination) {
  Display* display = as_display(display_);
  std::vector<KeyCode> keycodes;
  std::size_t start = 0;
  // Splits on '+'. The <= keeps a final empty piece, so an empty string or a trailing "+" yields
  // an empty name that fails. Every name is resolved before any key is pressed, so a bad name
  // sends nothing.
  while (start <= combination.size()) {
    std::size_t end = combination.find('+', start);
    if (end == std::string::npos) end = combination.size();
    std::string name = combination.substr(start, end - start);
    KeySym sym = modifier_keysym(name);
    if (sym == NoSymbol) sym = XStringToKeysym(name.c_str());
    KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
    if (code == 0) return sorn::fail("no key named \"" + name + "\"");
    keycodes.push_back(code);
    start = end + 1;
  }
  chord(display, keycodes);
  return sorn::success();
}

sorn::Result<void> XDisplay::type_text(const std::string& text) {
  Display* display = as_display(display_);
  // Looked up once; it is needed for every character whose plain key level is a different symbol.
  KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
  for (char c : text) {
    // For printable ASCII the keysym value equals the character code, so a cast is enough. Each
    // character is checked as it is reached, so an invalid character fails after the earlier ones
    // were typed.
    KeySym sym = c == '\n' ? XK_Return : c == '\t' ? XK_Tab : static_cast<KeySym>(static_cast<unsigned char>(c));
    if (c != '\n' && c != '\t' && (c < 0x20 || c > 0x7e)) return sorn::fail("not printable ASCII");
    KeyCode code = XKeysymToKeycode(display, sym);
    if (code == 0) return sorn::fail(std::string("no key types \"") + c + "\"");
    // Level 0 of the key types it plain; otherwise it needs Shift.
    if (XkbKeycodeToKeysym(display, code, 0, 0) == sym)
      chord(display, {code});
    else
      chord(display, {shift, code});
  }
  return sorn::success();
}

}  // namespace sorn::shell::testing
