/*
 * Writes the payload as compact JSON by hand, escaping each value through append_string, in the
 * fixed order stype, table_id, shoe.
 */
#include "sorn/src/infrastructure/udp/shoe_udp_payload.hpp"

#include "common/json/writer.hpp"

namespace sorn_lib::infrastructure::udp {

std::string to_json_text(const ShoeUdpPayload& payload) {
  std::string out = "{\"stype\":";
  sorn::json::append_string(out, payload.stype);
  out += ",\"table_id\":";
  sorn::json::append_string(out, payload.table_id);
  out += ",\"shoe\":";
  sorn::json::append_string(out, payload.shoe);
  out.push_back('}');
  return out;
}

}  // namespace sorn_lib::infrastructure::udp
