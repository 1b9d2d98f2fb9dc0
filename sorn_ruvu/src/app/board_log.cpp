/*
 * Sets up the board's logging. Each record is formatted once into a line with local time, UTC
 * offset and level, plus the log target for debug and trace. The line then goes to an optional
 * console sink, which colours only the level field and sends errors to stderr, and to a monthly
 * file under "logs" in the working directory. LOG_LEVEL picks the filter and LOG_CONSOLE the
 * console; the UTC offset is taken once at start-up and reused for every line.
 */
#include "sorn_ruvu/src/app/board_log.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>

namespace sorn_ruvu_lib::app {
namespace {

using sorn::log::Level;

const char* level_word(Level level) {
  switch (level) {
    case Level::error: return "ERROR";
    case Level::warn: return "WARN";
    case Level::info: return "INFO";
    case Level::debug: return "DEBUG";
    case Level::trace: return "TRACE";
    case Level::off: break;
  }
  return "OFF";
}

// Returns an ANSI colour sequence for the level; trace and off use the default one.
const char* level_colour(Level level) {
  switch (level) {
    case Level::error: return "\x1b[31m";
    case Level::warn: return "\x1b[33m";
    case Level::info: return "\x1b[34m";
    case Level::debug: return "\x1b[36m";
    default: return "\x1b[37m";
  }
}

// Maps the level to its filter name; info and off both give "info".
const char* filter_word(Level level) {
  switch (level) {
    case Level::error: return "error";
    case Level::warn: return "warn";
    case Level::debug: return "debug";
    case Level::trace: return "trace";
    default: return "info";
  }
}

// Broken-down fields in UTC; callers pass a time already shifted by the offset, so these read as
// local wall time.
std::tm utc_fields(std::time_t seconds) {
  std::tm fields{};
  gmtime_r(&seconds, &fields);
  return fields;
}

// The level field sits between these two byte offsets of a formatted line, so
// the console can colour it without formatting twice.
struct LevelSpan {
  std::size_t begin;
  std::size_t end;
};

// The span starts at byte 28 and ends just past the next ']', covering the bracketed level word;
// when no ']' follows, the span is empty and nothing is coloured.
LevelSpan level_span(std::string_view line) {
  // "[date time offset] " is fixed width: 28 bytes, then "[WORD]".
  constexpr std::size_t kStart = 28;
  auto close = line.find(']', kStart);
  return {kStart, close == std::string_view::npos ? kStart : close + 1};
}

class ConsoleSink {
 public:
  // Whether to colour is decided once per stream, at construction, by whether that stream is a
  // terminal.
  explicit ConsoleSink(std::FILE* out)
      : out_(out), colour_out_(isatty(fileno(out)) == 1), colour_err_(isatty(STDERR_FILENO) == 1) {}

  void write(Level level, std::string_view line) {
    std::lock_guard lock(mutex_);
    // Error lines go to stderr, all others to the given stream.
    bool to_err = level == Level::error;
    std::FILE* stream = to_err ? stderr : out_;
    if (to_err ? colour_err_ : colour_out_) {
      auto span = level_span(line);
      std::fwrite(line.data(), 1, span.begin, stream);
      std::fputs(level_colour(level), stream);
      std::fwrite(line.data() + span.begin, 1, span.end - span.begin, stream);
      std::fputs("\x1b[0m", stream);
      std::fwrite(line.data() + span.end, 1, line.size() - span.end, stream);
    } else {
      std::fwrite(line.data(), 1, line.size(), stream);
    }
    std::fflush(stream);
  }

 private:
  std::mutex mutex_;
  std::FILE* out_;
  bool colour_out_;
  bool colour_err_;
};

class FileSink {
 public:
  explicit FileSink(std::FILE* file) : file_(file) {}
  ~FileSink() { std::fclose(file_); }
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  void write(std::string_view line) {
    std::lock_guard lock(mutex_);
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fflush(file_);
  }

 private:
  std::mutex mutex_;
  std::FILE* file_;
};

// For appending, private to the user, never through a symbolic link
// planted in its place, and not inherited by what the board starts.
std::FILE* open_log_file(const std::filesystem::path& path) {
  // O_NOFOLLOW makes the open fail when the last path component is a symbolic link, and the 0600
  // mode applies only when the file is created.
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  // A month's file made by an earlier version may still be readable by
  // others; a failure here (a file of another owner) leaves it as it is.
  (void)::fchmod(fd, 0600);
  std::FILE* file = ::fdopen(fd, "ab");
  if (file == nullptr) {
    // errno is kept across close() because init_board_logging reads it to report why the file
    // could not be opened.
    int error = errno;
    ::close(fd);
    errno = error;
  }
  return file;
}

}  // namespace

// Case-insensitive; unset or unknown values give info, e.g. "Debug" gives debug and "verbose"
// gives info.
Level log_level_from(const char* value) {
  if (value == nullptr) return Level::info;
  std::string lower(value);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "error") return Level::error;
  if (lower == "warn") return Level::warn;
  if (lower == "debug") return Level::debug;
  if (lower == "trace") return Level::trace;
  return Level::info;
}

bool console_enabled_from(const char* value) {
  // Unset or non-UTF-8 keeps the console on; any other value turns it on only when it is exactly
  // "1", so "0" or "true" turn it off.
  if (value == nullptr || !g_utf8_validate(value, -1, nullptr)) return true;
  return std::string_view(value) == "1";
}

bool sample_mode_from(const char* value) { return value != nullptr && std::string_view(value) == "1"; }

std::chrono::seconds local_utc_offset(std::chrono::system_clock::time_point now) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  // tm_gmtoff is seconds east of UTC; if the local time cannot be computed, UTC is assumed.
  if (localtime_r(&seconds, &local) == nullptr) return std::chrono::seconds{0};
  return std::chrono::seconds{local.tm_gmtoff};
}

std::string log_file_name(std::chrono::system_clock::time_point now) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  char name[32];
  // One file per local calendar month, named by the four-digit year and two-digit month.
  std::strftime(name, sizeof name, "zovk-%Y%m.log", &local);
  return name;
}

std::string format_log_line(Level level, std::string_view message, const char* file, int line,
                            std::chrono::system_clock::time_point now, std::chrono::seconds utc_offset) {
  // Sub-second parts are dropped before shifting. For example, an offset of -19800 s gives -330
  // minutes, so the sign is '-' and the offset is written as "05:30".
  auto shifted = std::chrono::floor<std::chrono::seconds>(now) + utc_offset;
  std::tm t = utc_fields(std::chrono::system_clock::to_time_t(shifted));
  long offset_minutes = static_cast<long>(utc_offset.count() / 60);
  char sign = offset_minutes < 0 ? '-' : '+';
  if (offset_minutes < 0) offset_minutes = -offset_minutes;

  std::string out = fmt::format("[{:04}-{:02}-{:02} {:02}:{:02}:{:02} {}{:02}:{:02}] [{}] ", t.tm_year + 1900,
                                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, sign, offset_minutes / 60,
                                offset_minutes % 60, level_word(level));
  // Only debug and trace lines name the log target; trace lines also give the source place, or
  // "[<unknown>]" when the file or line is missing.
  if (level == Level::debug || level == Level::trace) {
    out.append(kLogTarget).append(": ");
  }
  if (level == Level::trace) {
    if (file != nullptr && *file != '\0' && line > 0) {
      fmt::format_to(std::back_inserter(out), "[{}:{}] ", file, line);
    } else {
      out.append("[<unknown>] ");
    }
  }
  out.append(message);
  out.push_back('\n');
  return out;
}

void init_board_logging(std::FILE* console_out) {
  auto now = std::chrono::system_clock::now();
  std::filesystem::path folder = "logs";
  std::filesystem::path file_path = folder / log_file_name(now);

  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec || !std::filesystem::is_directory(folder)) {
    // No sink at all for this run: the warning below reaches nobody.
    sorn::log::set_sink([](const sorn::log::Record&) {});
    sorn::log::set_filter("off");
    return;
  }

  Level level = log_level_from(std::getenv("LOG_LEVEL"));
  std::chrono::seconds offset = local_utc_offset(now);

  std::shared_ptr<ConsoleSink> console;
  if (console_enabled_from(std::getenv("LOG_CONSOLE"))) console = std::make_shared<ConsoleSink>(console_out);

  std::shared_ptr<FileSink> file_sink;
  if (std::FILE* file = open_log_file(file_path)) {
    file_sink = std::make_shared<FileSink>(file);
  } else {
    // errno here is the value open_log_file left, describing the failed open or fdopen.
    std::error_code cause(errno, std::generic_category());
    // Written straight to stderr, because no log sink is installed yet.
    std::string notice = "파일 로그 설정 실패: " + cause.message() + "\n";
    std::fwrite(notice.data(), 1, notice.size(), stderr);
  }

  sorn::log::set_sink([console, file_sink, offset](const sorn::log::Record& record) {
    std::string line = format_log_line(record.level, record.message, record.file, record.line,
                                       std::chrono::system_clock::now(), offset);
    if (console) console->write(record.level, line);
    if (file_sink) file_sink->write(line);
  });
  sorn::log::set_filter(filter_word(level));
  SORN_LOG_DEBUG(kLogTarget, "Initialized logging successfully.");
}

}  // namespace sorn_ruvu_lib::app
