#pragma once
// The answer to one command call: a JSON value, or the error text with which
// the page's call is rejected.
#include "common/core/result.hpp"

#include <boost/json/string.hpp>
#include <boost/json/value.hpp>

#include <string>
#include <string_view>

namespace sorn::shell {

using Reply = sorn::Result<boost::json::value>;

// `text` as a JSON string value: for commands whose answer is a text the page
// parses itself.
inline Reply text_reply(std::string_view text) { return boost::json::value(boost::json::string(text)); }

// The answer's members as the page and the driver's lines carry them:
// `"ok":<value>` (written as the handler built it) or `"error":"text"`.
void append_reply_members(std::string& out, const Reply& reply);

}  // namespace sorn::shell
