#pragma once
// The application context of `sorn`: identity (version "0.2.0", identifier
// "com.sorn.app"), window "main" titled "Sorn" at 1200 x 760 with zoom keys,
// its 32 x 32 icon and the embedded front end.
#include "common/shell/app_context.hpp"

namespace sorn_lib::app {

sorn::shell::AppContext create_app_context(sorn::shell::AssetTable assets);

}  // namespace sorn_lib::app
