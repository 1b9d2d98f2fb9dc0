/*
 * Declares the application version as an inline constant and through an accessor function.
 */
#pragma once
namespace sorn_ruvu_lib {
inline constexpr const char* kAppVersion = "0.3.0";
const char* app_version();
}  // namespace sorn_ruvu_lib
