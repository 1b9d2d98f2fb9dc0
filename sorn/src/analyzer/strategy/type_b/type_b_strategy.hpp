/*
 * Declares the type_b strategy: a ParseStrategy with one fixed filter per channel and four options
 * kept as plain members, which set_options overwrites and get_options reads.
 */
#pragma once
// The structure-analysis strategy "type_b": both filters accept every URL.
#include "sorn/src/analyzer/strategy/parse_strategy.hpp"

#include <cstdint>

namespace sorn_lib::analyzer::strategy::type_b {

class TypeBStrategy final : public ParseStrategy {
 public:
  static constexpr std::string_view kId = "type_b";
  static constexpr std::string_view kLogTarget = "sorn_lib::analyzer::strategy::type_b";

  TypeBStrategy();

  std::string_view id() const override { return kId; }
  StrategyDefinition definition() const override;
  OptionMap get_options() const override;
  void set_options(OptionMap options) override;
  // Returned by value, so callers get a copy of the filter list.
  std::vector<FilterPattern> http_filters() const override { return http_filters_; }
  std::vector<FilterPattern> ws_filters() const override { return ws_filters_; }
  std::optional<FilterMatch> match_http_filter(std::string_view url) const override;
  std::optional<FilterMatch> match_ws_filter(std::string_view url) const override;
  ParseOutcome parse_http(std::string_view filter, std::string_view url, const PayloadData& payload) const override;
  ParseOutcome parse_ws(std::string_view filter, std::string_view url, const PayloadData& payload) const override;
  sorn::Result<boost::json::value> execute_command(std::string_view command,
                                                   const boost::json::value& params) const override;
  std::vector<std::string_view> supported_commands() const override;

 private:
  std::vector<FilterPattern> http_filters_;
  std::vector<FilterPattern> ws_filters_;
  // The deepest level json_type_summary describes; values from set_options are not range-checked.
  std::uint32_t max_depth_ = 3;
  // Byte limit for text previews; hex previews use it rounded down to an even count.
  std::uint64_t preview_length_ = 100;
  // One of "all", "json", "text" or "binary"; any other text lets every frame through.
  std::string ws_type_filter_ = "all";
  bool include_raw_ = false;
};

}  // namespace sorn_lib::analyzer::strategy::type_b
