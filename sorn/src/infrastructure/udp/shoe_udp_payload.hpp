#pragma once
// The one record sent as a UDP datagram: a table's shoe. Written on its own,
// so its members keep their declared order: stype, table_id, shoe.
#include <string>

namespace sorn_lib::infrastructure::udp {

struct ShoeUdpPayload {
  std::string stype = "shoe";
  std::string table_id;  // the table as the sending strategy identifies it
  std::string shoe;      // the table's result letters in order
};

// {"stype":"shoe","table_id":"T1","shoe":"PBTB"}
std::string to_json_text(const ShoeUdpPayload& payload);

}  // namespace sorn_lib::infrastructure::udp
