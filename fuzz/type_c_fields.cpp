// A body or frame through type_c, as text and as raw bytes, with the default
// target fields and patterns; its field extraction read directly, which
// finds null or something, never an empty object or array.
#include "fuzz/fuzz_check.hpp"

#include "sorn/src/analyzer/strategy/strategy_factory.hpp"
#include "sorn/src/analyzer/strategy/type_c/type_c_strategy.hpp"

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

constexpr std::string_view kHttpUrl = "https://h.test/api/player/state?x=1";
constexpr std::string_view kWsUrl = "wss://h.test/socket";

struct Fixture {
  std::unique_ptr<strategy::ParseStrategy> parser;
  Fixture() {
    // Logging is off before the parser is made, so no input writes log lines.
    sorn::log::set_filter("off");
    parser = strategy::create_strategy("type_c");
  }
};

Fixture& fixture() {
  // Allocated once and never freed, so the parser outlives every input and is never destroyed at
  // exit.
  static Fixture* f = new Fixture;
  return *f;
}

// True only for an object or array with no members; null and scalars never count, so an extraction
// that found nothing (null) passes, while {} or [] breaks the check.
bool empty_container(const boost::json::value& value) {
  return (value.is_object() && value.get_object().empty()) || (value.is_array() && value.get_array().empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fixture& f = fixture();
  const std::string text(reinterpret_cast<const char*>(data), size);
  // The same bytes go in twice, once as text and once as a binary payload, so both payload forms
  // reach the strategy.
  const strategy::PayloadData payloads[] = {
      strategy::PayloadData::from_text(text),
      strategy::PayloadData(strategy::PayloadData::Binary{std::vector<std::uint8_t>(data, data + size)}),
  };
  for (const auto& payload : payloads) {
    (void)f.parser->parse_http("custom_http", kHttpUrl, payload);
    (void)f.parser->parse_ws("custom_ws", kWsUrl, payload);
  }
  // Direct extraction runs only on texts the JSON reader accepts.
  if (auto value = sorn::json::parse_value(text)) {
    // Static, so the field set is built on the first input that parses and reused after.
    static const strategy::type_c::TargetFields kFields{"data", "id", "result", "status", "type"};
    const auto found = strategy::type_c::extract_target_fields(*value, kFields);
    FUZZ_CHECK(!empty_container(found), "field extraction found an empty container");
  }
  return 0;
}
