/*
 * Tests the workflow reader and the JSON forms of the workflow records. A config is read either
 * from text, where errors end with their line and column, or from an already parsed value, where
 * errors carry no place; both readers must yield equal configs. Two input shapes are accepted: an
 * object with a "flows" list of step objects, and a one-element array whose element lists steps as
 * six-element arrays or as objects. Written output is expected to list every key in declared
 * order, with defaults filled in.
 */
#include "sorn/src/workflow/workflow_reader.hpp"

#include "common/json/reader.hpp"
#include "common/json/writer.hpp"

#include <gtest/gtest.h>

namespace sorn_lib::workflow {
namespace {

// Serialises with keys in insertion order, so expected texts can be compared byte for byte.
std::string written(const WorkflowConfig& config) { return sorn::json::to_text_in_order(config.to_json()); }

// Each case pairs an input with its expected rewrite; omitted step keys take the defaults click,
// target_index 0, an empty selector and zero delays.
TEST(WorkflowReader, ReadsBothFormsAndWritesNormalised) {
  const struct {
    std::string text;
    std::string normalised;
  } cases[] = {
      {R"({"flows":[]})", R"({"flows":[]})"},
      {R"( {"flows":[{"target":"game"}]} )" "\n\t",
       R"({"flows":[{"action":"click","target":"game","target_index":0,"selector":"","before":0,"after":0}]})"},
      // Extra keys on both levels are dropped, whatever their values.
      {R"({"x":{"a":[1,{}]},"flows":[{"after":5,"Target":1,"selector":"#b","target":"^https://a$","action":"Close",)"
       R"("before":1500,"target_index":18446744073709551615,"more":[null]}],"y":null})",
       R"({"flows":[{"action":"Close","target":"^https://a$","target_index":18446744073709551615,"selector":"#b",)"
       R"("before":1500,"after":5}]})"},
      {R"([[["close","popup"]]])",
       R"({"flows":[{"action":"close","target":"popup","target_index":0,"selector":"","before":0,"after":0}]})"},
      {R"([[["click","p",2,"#x",3,4],{"target":"q"}]])",
       R"({"flows":[{"action":"click","target":"p","target_index":2,"selector":"#x","before":3,"after":4},)"
       R"({"action":"click","target":"q","target_index":0,"selector":"","before":0,"after":0}]})"},
  };
  // Every case goes through both readers, and the value reader must agree with the text reader,
  // not merely succeed.
  for (const auto& c : cases) {
    const auto from_text = parse_workflow_config(c.text);
    ASSERT_TRUE(from_text.ok()) << c.text << ": " << from_text.error();
    EXPECT_EQ(written(*from_text), c.normalised) << c.text;
    // The parsed-value form reads the same workflow.
    const auto from_value = workflow_config_from_value(*sorn::json::parse_value(c.text));
    ASSERT_TRUE(from_value.ok()) << c.text << ": " << from_value.error();
    EXPECT_EQ(*from_value, *from_text) << c.text;
  }
}

TEST(WorkflowReader, TextErrorsCarryTheirPlace) {
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"{}", "missing field `flows` at line 1 column 2"},
      {R"({"Flows":[]})", "missing field `flows` at line 1 column 12"},
      {R"({"flows":[],"flows":[]})", "duplicate field `flows` at line 1 column 19"},
      {R"({"flows":{}})", "invalid type: map, expected a sequence at line 1 column 9"},
      {R"({"flows":[{"selector":"#a"}]})", "missing field `target` at line 1 column 27"},
      {R"({"flows":[{"target":"a","target":"b"}]})", "duplicate field `target` at line 1 column 32"},
      {R"({"flows":[{"target":"a","before":1.5}]})", "invalid type: floating point `1.5`, expected u64 at line 1 column 36"},
      {R"({"flows":[{"target":"a","before":1e3}]})", "invalid type: floating point `1000.0`, expected u64 at line 1 column 36"},
      {R"({"flows":[{"target":"a","target_index":-1}]})", "invalid value: integer `-1`, expected u64 at line 1 column 41"},
      {R"({"flows":[{"target":"a","selector":null}]})", "invalid type: null, expected a string at line 1 column 39"},
      {R"({"flows":[5]})", "invalid type: integer `5`, expected struct FlowStep at line 1 column 11"},
      {"7", "invalid type: integer `7`, expected struct WorkflowConfig at line 1 column 1"},
      {"[]", "invalid length 0, expected struct WorkflowConfig with 1 element at line 1 column 2"},
      {"[[],[]]", "trailing characters at line 1 column 5"},
      {R"([[["close"]]])", "invalid length 1, expected struct FlowStep with 6 elements at line 1 column 11"},
      {R"([[["a","b",0,"",0,0,7]]])", "trailing characters at line 1 column 21"},
      {R"([[["a","b",-2]]])", "invalid value: integer `-2`, expected u64 at line 1 column 13"},
      {"{\"flows\":[]} x", "trailing characters at line 1 column 14"},
      {"{\"flows\":\n[{\"target\":\"a\"},\n {}]}", "missing field `target` at line 3 column 3"},
  };
  // The cases show the strictness: field names are case-sensitive, duplicates and floats such as
  // 1e3 are refused, and in the array form an element past the config or past six step fields is
  // reported as trailing characters.
  for (const auto& c : cases) {
    const auto config = parse_workflow_config(c.text);
    ASSERT_FALSE(config.ok()) << c.text;
    EXPECT_EQ(config.error(), c.error) << c.text;
  }
  // check_workflow_json reports the same error with an "Invalid JSON: " prefix.
  EXPECT_EQ(check_workflow_json(R"({"flows":[{}]})").error(),
            "Invalid JSON: missing field `target` at line 1 column 12");
}

// Without source text there is no place to report, and an over-long array is reported by its
// length ("expected fewer elements") where the text reader says trailing characters.
TEST(WorkflowReader, ValueErrorsHaveNoPlace) {
  const struct {
    std::string json;
    std::string error;
  } cases[] = {
      {"{}", "missing field `flows`"},
      {R"({"flows":"a"})", "invalid type: string \"a\", expected a sequence"},
      {R"({"flows":[{"target":"a","after":-3}]})", "invalid value: integer `-3`, expected u64"},
      {R"({"flows":[{"target":"a","before":null}]})", "invalid type: null, expected u64"},
      {"null", "invalid type: null, expected struct WorkflowConfig"},
      {"[]", "invalid length 0, expected struct WorkflowConfig with 1 element"},
      {"[[],[],[]]", "invalid length 3, expected fewer elements in array"},
      {R"([[["a"]]])", "invalid length 1, expected struct FlowStep with 6 elements"},
      {R"([[["a","b",0,"",0,0,1,2]]])", "invalid length 8, expected fewer elements in array"},
  };
  for (const auto& c : cases) {
    // Each input is valid JSON, so the parsed value is dereferenced directly and only the
    // conversion can fail.
    const auto config = workflow_config_from_value(*sorn::json::parse_value(c.json));
    ASSERT_FALSE(config.ok()) << c.json;
    EXPECT_EQ(config.error(), c.error) << c.json;
  }
}

// Unset optional fields of a step result are written as null, not left out, and doubles keep a
// decimal point (60.0).
TEST(WorkflowRecords, ResultsWriteEveryKeyInOrder) {
  FlowStepResult failed;
  failed.error = "No target matching pattern 'x'";
  FlowStepResult clicked;
  clicked.step_index = 1;
  clicked.success = true;
  clicked.matched_target_id = "T1";
  clicked.matched_target_url = "http://a/";
  clicked.x = 60.0;
  clicked.y = 40.5;
  clicked.execution_time_ms = 12;
  EXPECT_EQ(sorn::json::to_text_in_order(failed.to_json()),
            R"({"step_index":0,"success":false,"error":"No target matching pattern 'x'","matched_target_id":null,)"
            R"("matched_target_url":null,"x":null,"y":null,"execution_time_ms":0})");
  // success is not set and is written as false; abort_reason is written with the text of
  // kAbortedByUser.
  WorkflowResult result;
  result.completed_steps = 1;
  result.total_steps = 2;
  result.step_results = {clicked};
  result.total_execution_time_ms = 30;
  result.abort_reason = kAbortedByUser;
  EXPECT_EQ(sorn::json::to_text_in_order(result.to_json()),
            R"({"success":false,"completed_steps":1,"total_steps":2,"step_results":[{"step_index":1,"success":true,)"
            R"("error":null,"matched_target_id":"T1","matched_target_url":"http://a/","x":60.0,"y":40.5,)"
            R"("execution_time_ms":12}],"total_execution_time_ms":30,"abort_reason":"Aborted by user"})");
  // An event with no step result writes step_result as null.
  WorkflowProgressEvent event;
  event.current_step = 2;
  event.total_steps = 2;
  event.status = "completed";
  EXPECT_EQ(sorn::json::to_text_in_order(event.to_json()),
            R"({"current_step":2,"total_steps":2,"step_result":null,"status":"completed"})");
}

}  // namespace
}  // namespace sorn_lib::workflow
