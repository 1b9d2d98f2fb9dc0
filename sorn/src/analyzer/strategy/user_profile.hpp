#pragma once
// The user identity a game strategy puts into its "strategy_info" message.
#include <boost/json/value.hpp>

#include <string>

namespace sorn_lib::analyzer::strategy {

struct UserProfile {
  std::string user_id;
  boost::json::value tags;  // signal clients read an object with a boolean `master`
};

}  // namespace sorn_lib::analyzer::strategy
