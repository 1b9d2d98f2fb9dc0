// Where records go: the replaceable sink, and the default one that writes
// env_logger-style lines to standard error through spdlog.
#include "common/log/log.hpp"

#include "common/time/rfc3339.hpp"

#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace sorn::log {
namespace {

// auto_ leaves the choice to colour_wanted()'s environment and terminal checks.
enum class Style { auto_, always, never };

std::atomic<Style> stderr_style{Style::auto_};

bool colour_wanted() {
  // An explicit style always wins. Otherwise TERM=dumb or any NO_COLOR value turns colour off, and
  // colour is used only when standard error is a terminal. This is checked for every record.
  switch (stderr_style.load(std::memory_order_relaxed)) {
    case Style::always: return true;
    case Style::never: return false;
    case Style::auto_: break;
  }
  const char* term = std::getenv("TERM");
  if (term && std::string_view(term) == "dumb") return false;
  if (std::getenv("NO_COLOR")) return false;
  return isatty(STDERR_FILENO) == 1;
}

std::string_view level_word(Level level) {
  switch (level) {
    case Level::error: return "ERROR";
    // Each word is padded to five characters so the targets line up.
    case Level::warn: return "WARN ";
    case Level::info: return "INFO ";
    case Level::debug: return "DEBUG";
    case Level::trace: return "TRACE";
    case Level::off: break;
  }
  return "OFF  ";
}

std::string_view level_colour(Level level) {
  switch (level) {
    // ANSI colour escapes: red, yellow, green, blue, cyan.
    case Level::error: return "\x1b[31m";
    case Level::warn: return "\x1b[33m";
    case Level::info: return "\x1b[32m";
    case Level::debug: return "\x1b[34m";
    case Level::trace: return "\x1b[36m";
    case Level::off: break;
  }
  return "";
}

// "[2026-12-14T08:58:06Z INFO  target] message"
std::string stderr_line(const Record& record, bool colour) {
  std::string stamp = time::utc_datetime_text(std::chrono::system_clock::now());
  // Overwrites index 10 and appends 'Z', so the text from utc_datetime_text must be at least 11
  // characters long.
  stamp[10] = 'T';
  stamp.push_back('Z');
  constexpr std::string_view kDim = "\x1b[90m", kReset = "\x1b[0m";
  if (!colour)
    return fmt::format("[{} {} {}] {}", stamp, level_word(record.level), record.target, record.message);
  // With colour, the brackets are dimmed, only the level word is coloured, and each part is reset
  // before the next.
  return fmt::format("{}[{}{} {}{}{} {}{}]{} {}", kDim, kReset, stamp, level_colour(record.level),
                     level_word(record.level), kReset, record.target, kDim, kReset, record.message);
}

spdlog::logger& stderr_logger() {
  // Built once on first use. The pattern %v prints the ready-made line alone, and the trace level
  // stops spdlog from dropping anything, since filtering is done by enabled().
  static spdlog::logger logger = [] {
    spdlog::logger made("sorn", std::make_shared<spdlog::sinks::stderr_sink_mt>());
    made.set_pattern("%v");
    made.set_level(spdlog::level::trace);
    return made;
  }();
  return logger;
}

void write_stderr(const Record& record) {
  const std::string line = stderr_line(record, colour_wanted());
  // Always logged at info, because the record's level is already written into the line.
  stderr_logger().log(spdlog::level::info, spdlog::string_view_t(line.data(), line.size()));
}

std::mutex sink_mutex;
std::shared_ptr<const Sink> custom_sink;  // null: standard error

std::shared_ptr<const Sink> current_sink() {
  std::lock_guard lock(sink_mutex);
  // The shared_ptr is copied under the lock, so a sink replaced by another thread stays alive
  // until this write ends.
  return custom_sink;
}

}  // namespace

void set_sink(Sink sink) {
  // An empty function resets output to standard error.
  auto shared = sink ? std::make_shared<const Sink>(std::move(sink)) : nullptr;
  std::lock_guard lock(sink_mutex);
  custom_sink = std::move(shared);
}

void write(Level level, std::string_view target, std::string_view message, const char* file, int line) {
  const std::shared_ptr<const Sink> sink = current_sink();
  const Record record{level, target, message, file, line};
  // No lock is held while the sink runs, so a sink may itself log or call set_sink.
  if (sink)
    (*sink)(record);
  else
    write_stderr(record);
}

void init_from_env() {
  const char* filter = std::getenv("SORN_LOG");
  set_filter(filter ? filter : "");
  const char* style = std::getenv("SORN_LOG_STYLE");
  const std::string_view word = style ? style : "auto";
  // Any word other than "always" or "never", including unset, means auto.
  stderr_style.store(word == "always" ? Style::always : word == "never" ? Style::never : Style::auto_);
  set_sink(nullptr);
}

void flush() {
  const std::shared_ptr<const Sink> sink = current_sink();
  // Only the standard-error logger is flushed; a custom sink is left alone.
  if (!sink) stderr_logger().flush();
}

}  // namespace sorn::log
