// A workflow config as JSON text and as the parsed value execute_workflow
// gets: either may fail, and what one reads is written back and read again
// to the same config.
#include "fuzz/fuzz_check.hpp"

#include "sorn/src/workflow/workflow_reader.hpp"

#include "common/json/writer.hpp"

#include <boost/json/parse.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

namespace wf = sorn_lib::workflow;

namespace {

void check_round_trip(const wf::WorkflowConfig& config) {
  const std::string text = sorn::json::to_text_in_order(config.to_json());
  auto again = wf::parse_workflow_config(text);
  FUZZ_CHECK(again.ok(), "a written config does not read back");
  FUZZ_CHECK(*again == config, "a written config reads back different");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto config = wf::parse_workflow_config(text)) check_round_trip(*config);
  (void)wf::check_workflow_json(text);

  std::error_code error;
  const boost::json::value value = boost::json::parse(text, error);
  if (error) return 0;
  if (auto config = wf::workflow_config_from_value(value)) check_round_trip(*config);
  return 0;
}
