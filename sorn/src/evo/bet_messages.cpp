#include "sorn/src/evo/bet_messages.hpp"

#include "common/json/writer.hpp"
#include "sorn/src/evo/random_ids.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <chrono>
#include <limits>

namespace sorn_lib::evo {
namespace {

namespace json = boost::json;

constexpr std::string_view kBetRequestType = "baccarat.playerBetRequest";
constexpr std::string_view kSetChipsType = "baccarat.setChips";
constexpr std::string_view kUndoType = "baccarat.undo";

// The page's own chip log constants: the layout and limits of the desktop
// client the messages stand in for, the same for every table.
constexpr std::string_view kChannel = "PCMac";
constexpr std::int64_t kChipStack[] = {2000, 10000, 50000, 100000, 200000, 1000000};
constexpr std::string_view kCurrency = "KRW";
constexpr std::int64_t kGameHeight = 863;
constexpr std::int64_t kGameWidth = 400;
constexpr std::string_view kGameType = "baccarat";
constexpr std::string_view kOrientation = "landscape";
constexpr std::int64_t kTableMaxLimit = 10000000;
constexpr std::int64_t kTableMinLimit = 10000;

constexpr std::size_t kMessageIdLength = 10;
constexpr std::size_t kCorrelationIdLength = 16;

// Milliseconds since 1970; 0 for a clock set earlier.
std::int64_t now_millis() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return millis < 0 ? 0 : static_cast<std::int64_t>(millis);
}

std::string reply_id(std::string_view type, std::int64_t timestamp) {
  std::string id(type);
  id += '-';
  id += random_u64();
  id += '-';
  id += std::to_string(timestamp);
  return id;
}

json::object bet_tags() {
  return {{"btTableView", "0"}, {"mwLayout", 9}, {"openMwTables", 2}};
}

// The args every game command shares: ids, tags and the one clock reading.
json::object command_args(std::string_view type, std::string_view table_id, std::string_view game_id) {
  const std::int64_t timestamp = now_millis();
  json::object args;
  args["betTags"] = bet_tags();
  args["gameId"] = game_id;
  args["replyId"] = reply_id(type, timestamp);
  args["tableId"] = table_id;
  args["timestamp"] = timestamp;
  return args;
}

std::string command(std::string_view type, json::object args) {
  json::object message;
  message["args"] = std::move(args);
  message["id"] = random_id_string(kMessageIdLength);
  message["type"] = type;
  return sorn::json::to_text(message);
}

json::object present_by_name(const SpotAmounts& amounts) {
  json::object named;
  for (std::size_t i = 0; i < kBetSpots.size(); ++i)
    if (amounts[i]) named[spot_name(kBetSpots[i])] = *amounts[i];
  return named;
}

json::object positive_by_name(const ChipTotals& chips) {
  json::object named;
  for (const auto& [spot, amount] : chips)
    if (amount > 0) named[spot_name(spot)] = amount;
  return named;
}

// Saturates instead of wrapping; the bet handler refuses sums that do not fit.
std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

json::object chip_log_value(std::string_view kind, std::string_view table_id, std::string_view game_id,
                            std::string_view game_time, std::int64_t balance, std::int64_t amount,
                            json::object bets, json::object code) {
  json::array chip_stack;
  for (auto chip : kChipStack) chip_stack.emplace_back(chip);
  json::object value;
  value["amount"] = amount;
  value["balance"] = balance;
  value["bets"] = std::move(bets);
  value["channel"] = kChannel;
  value["chipStack"] = std::move(chip_stack);
  value["code"] = std::move(code);
  value["currency"] = kCurrency;
  value["gameDimensions"] = json::object{{"height", kGameHeight}, {"width", kGameWidth}};
  value["gameId"] = game_id;
  value["gameTime"] = game_time;
  value["gameType"] = kGameType;
  value["goodRoads"] = false;
  value["orientation"] = kOrientation;
  value["tableId"] = table_id;
  value["tableMaxLimit"] = kTableMaxLimit;
  value["tableMinLimit"] = kTableMinLimit;
  value["type"] = kind;
  return value;
}

std::string client_log(json::object value) {
  json::object log;
  log["type"] = "CLIENT_BET_CHIP";
  log["value"] = std::move(value);
  return sorn::json::to_text(json::object{{"log", std::move(log)}});
}

}  // namespace

std::string build_bet_request_message(std::string_view table_id, std::string_view game_id,
                                      const SpotAmounts& amounts) {
  auto args = command_args(kBetRequestType, table_id, game_id);
  args["action"] = json::object{{"chips", present_by_name(amounts)}, {"name", "Chips"}};
  args["correlationId"] = random_id_string(kCorrelationIdLength);
  return command(kBetRequestType, std::move(args));
}

std::string build_set_chips_message(std::string_view table_id, std::string_view game_id, const ChipTotals& chips) {
  auto args = command_args(kSetChipsType, table_id, game_id);
  args["chips"] = positive_by_name(chips);
  args["correlationId"] = random_id_string(kCorrelationIdLength);
  return command(kSetChipsType, std::move(args));
}

std::string build_bet_chip_log_message(std::string_view table_id, std::string_view game_id,
                                       std::string_view game_time, std::int64_t balance,
                                       const SpotAmounts& amounts) {
  std::int64_t total = 0;
  json::object code;
  for (std::size_t i = 0; i < kBetSpots.size(); ++i) {
    if (!amounts[i]) continue;
    total = saturating_add(total, *amounts[i]);
    code[chip_code(kBetSpots[i])] = *amounts[i];
  }
  return client_log(chip_log_value("Chip", table_id, game_id, game_time, balance, total,
                                   present_by_name(amounts), std::move(code)));
}

std::string build_undo_request_message(std::string_view table_id, std::string_view game_id) {
  auto args = command_args(kBetRequestType, table_id, game_id);
  args["action"] = json::object{{"name", "Undo"}};
  return command(kBetRequestType, std::move(args));
}

std::string build_undo_message(std::string_view table_id, std::string_view game_id) {
  auto args = command_args(kUndoType, table_id, game_id);
  args["undoAll"] = false;
  return command(kUndoType, std::move(args));
}

std::string build_undo_chip_log_message(std::string_view table_id, std::string_view game_id,
                                        std::string_view game_time, std::int64_t balance,
                                        std::string_view undo_bet_type, std::int64_t undo_amount,
                                        const ChipTotals& chips) {
  // Minus the absolute value, written so the most negative amount cannot overflow.
  const std::int64_t taken = undo_amount < 0 ? undo_amount : -undo_amount;
  json::object code{{chip_code(undo_bet_spot(undo_bet_type)), taken}};
  return client_log(chip_log_value("Undo", table_id, game_id, game_time, balance, taken, positive_by_name(chips),
                                   std::move(code)));
}

}  // namespace sorn_lib::evo
