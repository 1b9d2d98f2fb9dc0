// A body or frame through type_b, as text and as raw bytes, at the default
// depth and at the deepest the option allows; its structure summary read
// directly at a depth limit past any nesting the reader lets through.
#include "fuzz/fuzz_check.hpp"

#include "sorn/src/analyzer/strategy/strategy_factory.hpp"
#include "sorn/src/analyzer/strategy/type_b/structure_summary.hpp"

#include "common/json/reader.hpp"
#include "common/log/log.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace strategy = sorn_lib::analyzer::strategy;

namespace {

constexpr std::string_view kHttpUrl = "https://h.test/api/wallet/balance?userId=7";
constexpr std::string_view kWsUrl = "wss://h.test/socket";

std::unique_ptr<strategy::ParseStrategy> type_b_with(std::string_view options) {
  auto parser = strategy::create_strategy("type_b");
  parser->set_options(sorn::json::parse_value(options)->as_object());
  return parser;
}

struct Fixture {
  std::vector<std::unique_ptr<strategy::ParseStrategy>> parsers;
  Fixture() {
    sorn::log::set_filter("off");
    parsers.push_back(type_b_with("{}"));
    parsers.push_back(type_b_with(R"({"max_depth":10})"));
  }
};

Fixture& fixture() {
  static Fixture* f = new Fixture;
  return *f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fixture& f = fixture();
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const auto& parser : f.parsers) {
    const strategy::PayloadData payloads[] = {
        strategy::PayloadData::from_text(text),
        strategy::PayloadData(strategy::PayloadData::Binary{std::vector<std::uint8_t>(data, data + size)}),
    };
    for (const auto& payload : payloads) {
      (void)parser->parse_http("all_http", kHttpUrl, payload);
      (void)parser->parse_ws("all_ws", kWsUrl, payload);
    }
  }
  if (auto value = sorn::json::parse_value(text)) {
    (void)strategy::type_b::json_type_summary(*value, 0, sorn::json::kMaxDepth + 2);
    (void)strategy::type_b::json_message_type(*value);
  } else {
    (void)strategy::type_b::text_message_type(text);
  }
  (void)strategy::type_b::url_file_name(text);
  return 0;
}
