#pragma once
// Window "main": a GTK window with a WebKit web view showing the embedded
// front end from sorn://app. It serves the page's command calls through the
// router and delivers events to the page's listeners, always on the main
// thread (answers and events from other threads are posted to the main
// loop; nothing waits for it). GTK must be initialised first; every method
// runs on the main thread.
#include "common/shell/app_context.hpp"
#include "common/shell/command_router.hpp"
#include "common/shell/event_sink.hpp"

#include <functional>
#include <memory>
#include <string>

namespace sorn::shell {

class Window {
 public:
  // `context` and `router` must outlive the window. Website data (local
  // storage included) lives under `data_dir`.
  Window(const AppContext& context, const std::string& data_dir, CommandRouter& router);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Safe to keep and use from any thread, also after the window is gone
  // (events then go nowhere).
  std::shared_ptr<EventSink> events() const;

  // Runs on a close request; the window closes and the main loop ends after
  // it returns.
  void set_close_handler(std::function<void()> handler);
  // Opens URLs that leave the app (default: the system's handler via GIO).
  void set_external_opener(std::function<void(const std::string&)> opener);

  void show();
  void load_start_page();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sorn::shell
