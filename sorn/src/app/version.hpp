#pragma once
// The program's version; the application context carries the same text.
namespace sorn_lib {
inline constexpr const char* kAppVersion = "0.2.0";
const char* app_version();
}  // namespace sorn_lib
