#pragma once
// Reading a WorkflowConfig, from JSON text or from an already parsed value.
// Both take the object form ({"flows": [...]}, steps as objects) and the
// array form (fields by position). Keys are exact and case-sensitive, other
// keys are skipped, types are strict (null is no default). The error is the
// record reader's text; the text form adds " at line L column C".
#include "sorn/src/workflow/workflow_records.hpp"

#include "common/core/result.hpp"

#include <boost/json/value.hpp>

#include <string_view>

namespace sorn_lib::workflow {

sorn::Result<WorkflowConfig> parse_workflow_config(std::string_view text);

// The `config` argument of execute_workflow: no positions, and an array
// with more elements than the record is "invalid length N, expected fewer
// elements in array".
sorn::Result<WorkflowConfig> workflow_config_from_value(const boost::json::value& value);

// parse_workflow_config with its error as "Invalid JSON: {}".
sorn::Result<WorkflowConfig> check_workflow_json(std::string_view text);

}  // namespace sorn_lib::workflow
