/*
 * Scans /proc for a process whose command line contains both "chromium" and a given text. It
 * repeats that scan every 50 ms until no such process is left or a time limit passes.
 */
#pragma once
// Whether a Chromium process whose command line mentions a text (the
// profile folder) still runs, read from /proc.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace capture_test {

inline bool chromium_with(const std::string& text) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const auto name = entry.path().filename().string();
    // Only numeric /proc entries are processes; entries such as "self" or "sys" are skipped.
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    // Arguments are NUL-separated, and find searches across them. A process that vanished reads as
    // empty and does not match.
    const std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (cmdline.find("chromium") != std::string::npos && cmdline.find(text) != std::string::npos) return true;
  }
  return false;
}

inline bool wait_until_no_chromium_with(const std::string& text, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (chromium_with(text)) {
    // False only when a match is still present after the deadline.
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace capture_test
