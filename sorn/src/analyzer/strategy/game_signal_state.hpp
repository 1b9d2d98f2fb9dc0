#pragma once
// The record of one game of one live table, shared by both game strategies,
// and a table's shoe counters. Every change goes through the record's own
// operations, which raise `last_seq` to the given sequence number when it is
// larger and stamp `updated_at`.
#include <boost/json/object.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorn_lib::analyzer::strategy {

struct GameSignalState {
  std::string table_id;
  std::string game_id;
  std::optional<std::string> game_value;
  std::optional<std::string> timer_value;
  bool betsopen_received = false;
  bool betsclosingsoon_received = false;
  bool betsclosed_received = false;
  std::optional<std::string> gameresult_value;
  std::uint64_t last_seq = 0;
  std::string created_at;  // RFC 3339 UTC
  std::string updated_at;
  bool dealing_started = false;
  std::vector<std::string> player_cards;  // card texts
  std::vector<std::string> banker_cards;
  std::int32_t player_total = 0;
  std::int32_t banker_total = 0;

  // Both stamps now, everything else empty.
  GameSignalState(std::string table_id, std::string game_id);

  void mark_betsopen(std::uint64_t seq);
  void mark_betsclosingsoon(std::uint64_t seq);
  void mark_betsclosed(std::uint64_t seq);
  void set_timer_value(std::string value, std::uint64_t seq);
  void set_gameresult_value(std::string value, std::uint64_t seq);
  void set_game_value(std::string value, std::uint64_t seq);
  // Empties both hands and totals and marks the dealing as started.
  void start_dealing(std::uint64_t seq);
  // Appends the card's text to the "player" or "banker" hand and takes the
  // total; any other place (exact, lower case) only logs. The stamps move
  // in every case.
  void add_card(std::string_view place, std::string_view code, std::int32_t total, std::uint64_t seq);
  // Raises last_seq and stamps updated_at: the tail of every change.
  void touch(std::uint64_t seq);

  // Game, timer and result known, and all three betting phases seen.
  bool is_complete() const;

  // The 16 members, absent optionals as null.
  boost::json::object to_json() const;
};

// A table's shoe counters as the game reports them.
struct ShoeSummary {
  std::int32_t total_games = 0;
  std::int32_t player_win_counter = 0;
  std::int32_t banker_win_counter = 0;
  std::int32_t tie_counter = 0;
  std::int32_t player_pair_counter = 0;
  std::int32_t banker_pair_counter = 0;

  boost::json::object to_json() const;
  bool operator==(const ShoeSummary&) const = default;
};

}  // namespace sorn_lib::analyzer::strategy
