// Start-up failures of the windowed program, before any window exists.
#include "common/shell/gtk/run_window.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

using namespace sorn::shell;

namespace {

int run_with(const char* display, bool* factory_called) {
  if (display != nullptr) setenv("DISPLAY", display, 1);
  else unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  return run_window([]() -> AppContext { throw std::runtime_error("version text does not parse"); },
                    [factory_called](sorn::async::Runtime&, std::shared_ptr<EventSink>) {
                      *factory_called = true;
                      return std::unique_ptr<Application>();
                    });
}

}  // namespace

// The display named here does not exist: a failed context must end the
// start-up before GTK ever tries to reach it.
TEST(RunWindow, FailedContextEndsWith101AndOneLineBeforeAnyWindow) {
  bool factory_called = false;
  testing::internal::CaptureStderr();
  int code = run_with(":4242", &factory_called);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 101);
  EXPECT_FALSE(factory_called);
  EXPECT_NE(err.find("the generated application context failed during its creation: version text does not parse"),
            std::string::npos)
      << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST(RunWindow, NoDisplaySaysHowToUseXvfb) {
  bool factory_called = false;
  testing::internal::CaptureStderr();
  int code = run_with(nullptr, &factory_called);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(code, 0);
  EXPECT_FALSE(factory_called);
  EXPECT_NE(err.find("xvfb-run -a"), std::string::npos) << err;
}
