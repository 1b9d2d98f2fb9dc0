/*
 * Exposes kAppVersion through an out-of-line function returning the same pointer.
 */
#include "sorn_ruvu/src/app/version.hpp"

namespace sorn_ruvu_lib {
const char* app_version() { return kAppVersion; }
}  // namespace sorn_ruvu_lib
