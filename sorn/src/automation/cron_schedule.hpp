#pragma once
// A cron schedule of six or seven fields, seconds first, matched in UTC:
// second, minute, hour, day of month, month, day of week[, year]. The
// grammar is in docs/ARCHITECTURE.md ("Cron expressions"). Day of month and
// day of week must both match.
#include "common/core/result.hpp"
#include "common/time/rfc3339.hpp"

#include <bitset>
#include <optional>
#include <string>
#include <string_view>

namespace sorn_lib::automation {

class CronSchedule {
 public:
  // The error names the field and the item, e.g.
  // "minute field: invalid item '61': 61 is outside 0-59".
  static sorn::Result<CronSchedule> parse(std::string_view text);

  // The first whole second strictly after `after`, or none when no time
  // matches up to the end of 2099.
  std::optional<sorn::time::SystemTime> next_after(sorn::time::SystemTime after) const;

  const std::string& source() const { return source_; }

 private:
  CronSchedule() = default;

  std::string source_;
  std::bitset<60> seconds_;
  std::bitset<60> minutes_;
  std::bitset<24> hours_;
  std::bitset<32> days_of_month_;  // 1..31
  std::bitset<13> months_;         // 1..12
  std::bitset<8> days_of_week_;    // 1..7, 1 = Sunday
  std::bitset<130> years_;         // 1970..2099, bit 0 = 1970
};

}  // namespace sorn_lib::automation
