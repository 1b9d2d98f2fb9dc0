/*
 * Writes a reply's members without braces so that callers can wrap them; for example, a value of 3
 * gives "ok":3.
 */
#include "common/shell/reply.hpp"

#include "common/json/writer.hpp"

namespace sorn::shell {

void append_reply_members(std::string& out, const Reply& reply) {
  if (reply.ok()) {
    out += "\"ok\":";
    out += sorn::json::to_text_in_order(reply.value());
  } else {
    out += "\"error\":";
    sorn::json::append_string(out, reply.error());
  }
}

}  // namespace sorn::shell
