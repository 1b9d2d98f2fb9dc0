// The level filter: env_logger-style directives, published as an immutable
// snapshot so that enabled() is a couple of atomic loads and a short scan.
#include "common/log/log.hpp"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace sorn::log {
namespace {

struct Directive {
  std::string target;  // empty: the default for every target
  Level level;
};

struct Filter {
  std::vector<Directive> directives;  // shortest target first; scanned from the back
};

// nullptr means "errors only" (no filter set yet).
std::atomic<const Filter*> current_filter{nullptr};
std::atomic<int> most_verbose{static_cast<int>(Level::error)};

// Readers may still hold an older snapshot, so replaced filters are kept. They
// change only at start-up and in tests.
std::mutex filters_mutex;
std::vector<std::unique_ptr<const Filter>> all_filters;

std::string_view trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

void add(std::vector<Directive>& directives, std::string_view target, Level level) {
  // A later directive for the same target replaces the earlier one.
  for (auto& directive : directives) {
    if (directive.target == target) {
      directive.level = level;
      return;
    }
  }
  directives.push_back({std::string(target), level});
}

std::vector<Directive> parse(std::string_view text) {
  std::vector<Directive> directives;
  // A "/regex" message filter may follow the directives; it is not supported
  // and only the directives are read.
  text = text.substr(0, text.find('/'));
  while (!text.empty()) {
    const auto comma = text.find(',');
    const std::string_view part = trim(text.substr(0, comma));
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    if (part.empty()) continue;
    const auto equals = part.find('=');
    Level level;
    if (equals == std::string_view::npos) {
      // A bare word is the default level when it names one, else a target
      // with everything enabled.
      if (parse_level(part, level))
        add(directives, {}, level);
      else
        add(directives, part, Level::trace);
      continue;
    }
    const std::string_view target = part.substr(0, equals);
    const std::string_view word = trim(part.substr(equals + 1));
    if (word.find('=') != std::string_view::npos) continue;
    if (word.empty())
      add(directives, target, Level::trace);
    else if (parse_level(word, level))
      add(directives, target, level);
  }
  if (directives.empty()) directives.push_back({{}, Level::error});
  std::stable_sort(directives.begin(), directives.end(),
                   [](const Directive& a, const Directive& b) { return a.target.size() < b.target.size(); });
  return directives;
}

}  // namespace

bool parse_level(std::string_view word, Level& level) {
  static constexpr std::pair<std::string_view, Level> kWords[] = {
      {"off", Level::off},   {"error", Level::error}, {"warn", Level::warn},
      {"info", Level::info}, {"debug", Level::debug}, {"trace", Level::trace}};
  for (const auto& [name, value] : kWords) {
    if (name.size() != word.size()) continue;
    if (std::equal(name.begin(), name.end(), word.begin(),
                   [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b); })) {
      level = value;
      return true;
    }
  }
  return false;
}

void set_filter(std::string_view directives) {
  auto filter = std::make_unique<Filter>();
  filter->directives = parse(directives);
  Level verbose = Level::off;
  for (const auto& directive : filter->directives) verbose = std::max(verbose, directive.level);
  std::lock_guard lock(filters_mutex);
  current_filter.store(filter.get(), std::memory_order_release);
  most_verbose.store(static_cast<int>(verbose), std::memory_order_relaxed);
  all_filters.push_back(std::move(filter));
}

bool enabled(Level level, std::string_view target) {
  if (level == Level::off || static_cast<int>(level) > most_verbose.load(std::memory_order_relaxed)) return false;
  const Filter* filter = current_filter.load(std::memory_order_acquire);
  if (!filter) return level <= Level::error;
  // Longest target prefix first; the default (empty target) matches everything.
  for (auto it = filter->directives.rbegin(); it != filter->directives.rend(); ++it) {
    if (target.starts_with(it->target)) return level <= it->level;
  }
  return false;
}

}  // namespace sorn::log
