#pragma once
// The answer to one command call: a JSON value, or the error text with which
// the page's call is rejected.
#include "common/core/result.hpp"

#include <boost/json/value.hpp>

namespace sorn::shell {

using Reply = sorn::Result<boost::json::value>;

}  // namespace sorn::shell
