/*
 * Returns the version constant through a function.
 */
#include "sorn/src/app/version.hpp"

namespace sorn_lib {
const char* app_version() { return kAppVersion; }
}  // namespace sorn_lib
