#pragma once
// Where the board finds the pattern-search service: its URL and user name
// in pattern_service.json (mode 0600, beside settings.json); the password
// never in a file (see password_store.hpp). SORN_RUVU_PATTERN_URL, _USER
// and _PASS override all three for headless runs.
#include "common/core/result.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sorn_ruvu_lib::app {

struct PatternServiceAccount {
  std::string url;
  std::string user;

  bool operator==(const PatternServiceAccount&) const = default;
};

// {"url":"...","user":"..."}: both keys required, other members skipped.
sorn::Result<PatternServiceAccount> parse_pattern_service(std::string_view text);
std::string pattern_service_text(const PatternServiceAccount& account);  // two-space indent

// The file's account, or an empty one when it is missing or unreadable.
PatternServiceAccount load_pattern_service(const std::filesystem::path& path);
sorn::Result<void> write_pattern_service(const std::filesystem::path& path, const PatternServiceAccount& account);

// The file's account with the URL and user overrides of the environment
// applied (each only when set and not empty).
PatternServiceAccount with_environment(PatternServiceAccount account);
// SORN_RUVU_PATTERN_PASS when set and not empty. Read once at start: the
// variable is removed from the environment, so nothing the board starts
// inherits it.
std::optional<std::string> take_password_from_environment();

}  // namespace sorn_ruvu_lib::app
