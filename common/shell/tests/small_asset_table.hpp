#pragma once
// An asset table built in memory the way embed-assets builds one (each file
// Brotli-compressed), for tests that serve a page of their own.
#include "common/shell/asset_table.hpp"
#include "common/shell/brotli_codec.hpp"

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sorn::shell {

class SmallAssetTable {
 public:
  SmallAssetTable() = default;
  SmallAssetTable(std::initializer_list<std::pair<std::string, std::string>> files) {
    for (const auto& [key, text] : files) add(key, text);
  }

  void add(std::string key, std::string_view text) {
    keys_.push_back(std::move(key));
    packed_.push_back(brotli_compress({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
    entries_.push_back(Asset{keys_.back(), reinterpret_cast<const std::uint8_t*>(packed_.back().data()),
                             packed_.back().size(), text.size()});
  }

  // Views this object's storage: keep it alive while the table is used.
  AssetTable table() const { return AssetTable(std::span<const Asset>(entries_.data(), entries_.size())); }

 private:
  std::deque<std::string> keys_, packed_;  // a deque keeps the entries' views valid
  std::vector<Asset> entries_;
};

}  // namespace sorn::shell
