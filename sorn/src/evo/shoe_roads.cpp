/*
 * Parses the page's history_v2 entries, given as objects or as positional arrays, and builds three
 * views from them. read_history keeps the valid entries in order. shoe_string maps winners to
 * letters, big_road lays streaks into a six-row grid through RoadGrid, and bead_plate fills up to
 * 72 cells column by column. No state is shared between calls.
 */
#include "sorn/src/evo/shoe_roads.hpp"

#include <array>

namespace sorn_lib::evo {
namespace {

constexpr std::size_t kRows = 6;
constexpr std::size_t kBeadPlateGames = 72;
constexpr std::string_view kEmptyCell = "---";

std::optional<std::uint8_t> read_score(const boost::json::value& value) {
  // Accepts whole numbers from 0 to 255 only; a double, even 5.0, fails.
  if (const auto* i = value.if_int64(); i && *i >= 0 && *i <= 255) return static_cast<std::uint8_t>(*i);
  if (const auto* u = value.if_uint64(); u && *u <= 255) return static_cast<std::uint8_t>(*u);
  return std::nullopt;
}

// Fills the entry from the values in member order; a missing optional flag
// stays false.
std::optional<HistoryV2Entry> read_values(const std::array<const boost::json::value*, 6>& values) {
  // For a 4- or 5-value array, the pointers past the end stay null, so the pair flags stay false;
  // the scores at indices 2 and 3 are required.
  HistoryV2Entry entry;
  if (!values[0] || !values[0]->is_string()) return std::nullopt;
  entry.winner = std::string(values[0]->get_string());
  for (auto [index, flag] : {std::pair{1, &entry.natural}, std::pair{4, &entry.player_pair},
                             std::pair{5, &entry.banker_pair}}) {
    if (!values[index]) continue;
    if (!values[index]->is_bool()) return std::nullopt;
    *flag = values[index]->get_bool();
  }
  for (auto [index, score] : {std::pair{2, &entry.player_score}, std::pair{3, &entry.banker_score}}) {
    if (!values[index]) return std::nullopt;
    auto read = read_score(*values[index]);
    if (!read) return std::nullopt;
    *score = *read;
  }
  return entry;
}

// The big road as cells under construction.
struct Cell {
  char result = 0;  // 0 while empty
  char pair = 'N';
  // The ties counted onto this cell are printed in decimal, so 12 ties give "PN12".
  std::uint32_t ties = 0;
};

class RoadGrid {
 public:
  void ensure_columns(std::size_t column) {
    while (columns_.size() <= column) columns_.emplace_back();
  }
  // Grows the grid up to column, so a search to the right can always land in a new column; row
  // must be below 6.
  Cell& at(std::size_t column, std::size_t row) {
    ensure_columns(column);
    return columns_[column][row];
  }
  Road codes() const {
    Road out;
    out.reserve(columns_.size());
    for (const auto& column : columns_) {
      auto& codes = out.emplace_back();
      codes.reserve(kRows);
      for (const auto& cell : column) {
        if (cell.result == 0) {
          codes.emplace_back(kEmptyCell);
        } else {
          // The code is the result, the pair letter, then the tie count: 'B', 'P' and 2 give
          // "BP2".
          std::string code{cell.result, cell.pair};
          code += std::to_string(cell.ties);
          codes.push_back(std::move(code));
        }
      }
    }
    return out;
  }

 private:
  // Every column has exactly six cells.
  std::vector<std::array<Cell, kRows>> columns_;
};

}  // namespace

char HistoryV2Entry::pair_letter() const { return player_pair ? 'P' : banker_pair ? 'B' : 'N'; }

std::optional<HistoryV2Entry> read_history_entry(const boost::json::value& value) {
  static constexpr std::array<std::string_view, 6> kNames{"winner",      "natural",    "playerScore",
                                                          "bankerScore", "playerPair", "bankerPair"};
  std::array<const boost::json::value*, 6> values{};
  if (const auto* object = value.if_object()) {
    for (std::size_t i = 0; i < kNames.size(); ++i) values[i] = object->if_contains(kNames[i]);
  } else if (const auto* array = value.if_array()) {
    // Arrays outside 4 to 6 values are rejected; an object takes each member by name.
    if (array->size() < 4 || array->size() > 6) return std::nullopt;
    for (std::size_t i = 0; i < array->size(); ++i) values[i] = &(*array)[i];
  } else {
    return std::nullopt;
  }
  return read_values(values);
}

std::vector<HistoryV2Entry> read_history(const boost::json::array& history) {
  std::vector<HistoryV2Entry> out;
  out.reserve(history.size());
  for (const auto& value : history)
    if (auto entry = read_history_entry(value)) out.push_back(std::move(*entry));
  return out;
}

std::string shoe_string(const std::vector<HistoryV2Entry>& entries) {
  std::string out;
  out.reserve(entries.size());
  for (const auto& entry : entries) {
    // Other winner words add no letter.
    if (entry.winner == "Player") out.push_back('P');
    else if (entry.winner == "Banker") out.push_back('B');
    else if (entry.winner == "Tie") out.push_back('T');
  }
  return out;
}

// Example: P, P, B, Tie, B gives column 0 "PN0", "PN0", then four "---" cells, and column 1 "BN1",
// "BN0". The tie lands on the banker cell placed last.
Road big_road(const std::vector<HistoryV2Entry>& entries) {
  RoadGrid grid;
  bool started = false;
  char last = 0;
  bool tail = false;
  std::size_t streak_column = 0, column = 0, row = 0;
  std::uint32_t pending_ties = 0;

  // The streak turns right: along the current row to the first empty cell.
  auto search_right = [&] {
    do ++column;
    while (grid.at(column, row).result != 0);
    // tail is set after the first right turn, so each further win of the streak then moves right
    // along the same row.
    tail = true;
  };

  for (const auto& entry : entries) {
    if (entry.winner == "Tie") {
      if (started) ++grid.at(column, row).ties;
      else ++pending_ties;
      continue;
    }
    char result = 0;
    if (entry.winner == "Player") result = 'P';
    else if (entry.winner == "Banker") result = 'B';
    else continue;
    Cell cell{result, entry.pair_letter(), 0};

    if (!started) {
      cell.ties = pending_ties;
      grid.at(0, 0) = cell;
      pending_ties = 0;
      streak_column = column = row = 0;
    } else if (result != last) {
      // A new streak starts one column right of where the last one began.
      ++streak_column;
      grid.at(streak_column, 0) = cell;
      column = streak_column;
      row = 0;
      tail = false;
    } else {
      // At the sixth row, after a turn, or when the cell below is taken, the streak turns right;
      // otherwise it goes down.
      if (tail || row == kRows - 1) {
        search_right();
      } else if (grid.at(column, row + 1).result == 0) {
        ++row;
        tail = false;
      } else {
        search_right();
      }
      grid.at(column, row) = cell;
    }
    last = result;
    started = true;
  }
  return grid.codes();
}

Road bead_plate(const std::vector<HistoryV2Entry>& entries) {
  Road out;
  // At most 72 entries are used, which is 12 columns of 6.
  const auto count = std::min(entries.size(), kBeadPlateGames);
  for (std::size_t i = 0; i < count; ++i) {
    while (out.size() <= i / kRows) out.emplace_back(kRows, std::string(kEmptyCell));
    const auto& entry = entries[i];
    char colour = 0;
    if (entry.winner == "Player") colour = 'B';
    else if (entry.winner == "Banker") colour = 'R';
    else if (entry.winner == "Tie") colour = 'G';
    else continue;
    // The tie count digit is always '0' here.
    out[i / kRows][i % kRows] = std::string{colour, entry.pair_letter(), '0'};
  }
  return out;
}

}  // namespace sorn_lib::evo
