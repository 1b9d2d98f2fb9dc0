#pragma once
// Where Chrome is looked for: CHROME_PATH first (taken unchanged when set and
// valid UTF-8), then the usual Linux install paths. A candidate counts when
// something exists at its path; whether it is a file is not checked.
#include <optional>
#include <string>
#include <vector>

namespace sorn_lib::chrome {

// Candidates in search order for a given CHROME_PATH value (nullptr = unset).
std::vector<std::string> chrome_candidates(const char* chrome_path_env);

// The first candidate whose metadata can be read, or nullopt.
std::optional<std::string> first_existing(const std::vector<std::string>& candidates);

// Both of the above with the process environment. Blocking, no side effects.
std::optional<std::string> find_chrome();

}  // namespace sorn_lib::chrome
