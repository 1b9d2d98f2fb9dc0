/*
 * Turns JSON text or an already parsed boost::json value into a WorkflowConfig. The config may be
 * an object with a "flows" key or a one-element array, and each step may be an object with named
 * keys or an array of up to six fields in record order. Both entry points build a Node tree and
 * call read_config, which passes the flows sequence to read_flows, which sends each step to
 * read_step_object (through RecordReader) or read_step_array. A failure carries a text and a
 * Position, and only the text path turns the position into a suffix. The Source flag changes only
 * how an over-long array is reported.
 */
#include "sorn/src/workflow/workflow_reader.hpp"

#include "common/json/reader.hpp"

#include <optional>

namespace sorn_lib::workflow {

namespace {

using sorn::json::Node;
using sorn::json::Position;
using sorn::json::RecordReader;
using Failure = RecordReader::Failure;

constexpr std::string_view kConfigRecord = "struct WorkflowConfig";
constexpr std::string_view kStepRecord = "struct FlowStep";
// Number of positional step fields; it must match the six cases in read_step_array's switch.
constexpr std::size_t kStepFields = 6;

enum class Source { text, value };

// A streaming reader meets a mismatched scalar after reading it, a sequence
// or map at its opening bracket (as RecordReader places them).
Failure type_failure(const Node& node, std::string_view expected) {
  // A mismatched array or object is reported at its first byte, and a mismatched scalar at its
  // last.
  const bool container = node.kind == Node::Kind::array || node.kind == Node::Kind::object;
  return {"invalid type: " + node.unexpected() + ", expected " + std::string(expected),
          container ? node.begin : node.end};
}

// Elements beyond the record's last field: the text reader stops at the
// first extra element (its first byte counted), the value reader names the
// whole length.
Failure too_long(const Node& array, std::size_t fields, Source source) {
  if (source == Source::value)
    return {"invalid length " + std::to_string(array.items.size()) + ", expected fewer elements in array", array.end};
  // Precondition: items.size() > fields, which both callers check first. For a config array of two
  // elements with fields = 1, this is items[1].begin with its column moved on by one.
  Position at = array.items[fields].begin;
  ++at.column;
  return {"trailing characters", at};
}

std::optional<Failure> read_text(const Node& node, std::string& out) {
  if (node.kind != Node::Kind::string) return type_failure(node, "a string");
  out = node.string;
  return std::nullopt;
}

std::optional<Failure> read_u64(const Node& node, std::uint64_t& out) {
  if (node.kind == Node::Kind::uint64) {
    out = node.uint64;
    return std::nullopt;
  }
  if (node.kind == Node::Kind::int64) {
    // A negative integer is the wrong value rather than the wrong type, so it gets a different
    // message and is placed at the node's end.
    if (node.int64 < 0) return Failure{"invalid value: " + node.unexpected() + ", expected u64", node.end};
    out = static_cast<std::uint64_t>(node.int64);
    return std::nullopt;
  }
  // Any other kind, including a string holding digits, is a type error.
  return type_failure(node, "u64");
}

std::optional<Failure> read_step_object(const Node& node, FlowStep& step) {
  RecordReader reader(node, std::string(kStepRecord));
  // Optional fields: absent takes the default; present must have the type.
  auto optional_text = [&](std::string_view key, std::string& out) {
    // A present key is read strictly; a type error goes to the reader, whose finish_failure
    // becomes the function's result.
    if (reader.optional_node(key)) out = reader.text(key);
  };
  auto optional_u64 = [&](std::string_view key, std::uint64_t& out) {
    if (reader.optional_node(key)) out = reader.uint64(key);
  };
  optional_text("action", step.action);
  // target is the only key read without the optional check.
  step.target = reader.text("target");
  optional_u64("target_index", step.target_index);
  optional_text("selector", step.selector);
  optional_u64("before", step.before);
  optional_u64("after", step.after);
  return reader.finish_failure();
}

std::optional<Failure> read_step_array(const Node& node, FlowStep& step, Source source) {
  const std::vector<Node>& items = node.items;
  // Fields are read in order, and the first bad element wins over any length error. In a
  // seven-element array with a bad item 3, item 3 is reported and never "trailing characters"; the
  // seventh element is never read.
  for (std::size_t i = 0; i < items.size() && i < kStepFields; ++i) {
    std::optional<Failure> failure;
    switch (i) {
      case 0: failure = read_text(items[i], step.action); break;
      case 1: failure = read_text(items[i], step.target); break;
      case 2: failure = read_u64(items[i], step.target_index); break;
      case 3: failure = read_text(items[i], step.selector); break;
      case 4: failure = read_u64(items[i], step.before); break;
      case 5: failure = read_u64(items[i], step.after); break;
    }
    if (failure) return failure;
  }
  // action and target are both required by position; items 2 to 5 keep their defaults. For
  // ["close"], element 0 is read and then this check fails with "invalid length 1".
  if (items.size() < 2)
    return Failure{"invalid length " + std::to_string(items.size()) + ", expected " + std::string(kStepRecord) +
                       " with 6 elements",
                   node.end};
  if (items.size() > kStepFields) return too_long(node, kStepFields, source);
  return std::nullopt;
}

std::optional<Failure> read_flows(const Node& node, std::vector<FlowStep>& flows, Source source) {
  if (node.kind != Node::Kind::array) return type_failure(node, "a sequence");
  flows.reserve(node.items.size());
  for (const Node& item : node.items) {
    FlowStep step;
    std::optional<Failure> failure;
    // A step that is neither an object nor an array is a type error that names the step record.
    if (item.kind == Node::Kind::object)
      failure = read_step_object(item, step);
    else if (item.kind == Node::Kind::array)
      failure = read_step_array(item, step, source);
    else
      failure = type_failure(item, kStepRecord);
    // Reading stops at the first bad step; the partly filled config is local to the callers and is
    // dropped on failure.
    if (failure) return failure;
    flows.push_back(std::move(step));
  }
  return std::nullopt;
}

std::optional<Failure> read_config(const Node& root, WorkflowConfig& config, Source source) {
  // Array form: items[0] is the flows sequence, and an error inside it is reported before an
  // extra-element error.
  if (root.kind == Node::Kind::array) {
    if (root.items.empty())
      return Failure{"invalid length 0, expected " + std::string(kConfigRecord) + " with 1 element", root.end};
    if (auto failure = read_flows(root.items[0], config.flows, source)) return failure;
    if (root.items.size() > 1) return too_long(root, 1, source);
    return std::nullopt;
  }
  RecordReader reader(root, std::string(kConfigRecord));
  if (const Node* flows = reader.node("flows")) {
    // A failure inside flows is handed to reader.fail, so the object form reports it through
    // finish_failure like its own errors.
    if (auto failure = read_flows(*flows, config.flows, source)) reader.fail(failure->text, failure->at);
  }
  return reader.finish_failure();
}

}  // namespace

sorn::Result<WorkflowConfig> parse_workflow_config(std::string_view text) {
  auto document = sorn::json::parse_document(text);
  // Syntax errors from parse_document are returned unchanged.
  if (!document) return std::move(document).take_error();
  WorkflowConfig config;
  if (auto failure = read_config(*document, config, Source::text))
    return sorn::fail(failure->text + sorn::json::position_suffix(failure->at));
  return config;
}

sorn::Result<WorkflowConfig> workflow_config_from_value(const boost::json::value& value) {
  WorkflowConfig config;
  // The value path has no text positions, so the failure text is returned bare.
  if (auto failure = read_config(Node::from_value(value), config, Source::value)) return sorn::fail(failure->text);
  return config;
}

sorn::Result<WorkflowConfig> check_workflow_json(std::string_view text) {
  auto config = parse_workflow_config(text);
  // The prefix is added only on failure; a success passes through unchanged.
  if (!config) return sorn::fail("Invalid JSON: " + config.error());
  return config;
}

}  // namespace sorn_lib::workflow
