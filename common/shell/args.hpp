#pragma once
// Arguments of one command call, read by key. A failed read carries the
// shell's argument error text, naming the key and the command:
//   "invalid args `name` for command `greet`: command greet missing required key name"
//   "invalid args `tid` for command `match_patterns`: invalid type: integer `5`, expected a string"
#include "common/core/result.hpp"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorn::shell {

class Args {
 public:
  Args(std::string command, boost::json::object values);

  const std::string& command() const { return command_; }
  const boost::json::object& values() const { return values_; }

  // Required keys: a missing key or a value of another JSON type fails.
  sorn::Result<std::string> text(std::string_view key) const;
  sorn::Result<std::int64_t> int64(std::string_view key) const;
  sorn::Result<std::uint64_t> uint64(std::string_view key) const;
  sorn::Result<double> number(std::string_view key) const;  // integers accepted
  sorn::Result<bool> boolean(std::string_view key) const;
  sorn::Result<boost::json::object> object(std::string_view key) const;
  sorn::Result<boost::json::array> array(std::string_view key) const;
  sorn::Result<std::vector<std::string>> text_list(std::string_view key) const;
  sorn::Result<boost::json::value> any(std::string_view key) const;  // null included

  // A key that may be left out: absent or null -> nullopt.
  std::optional<boost::json::value> optional(std::string_view key) const;

  // The type error for `key` whose value (or an item of it) is `found`, for
  // callers that read a key in a shape of their own.
  sorn::Error type_error(std::string_view key, const boost::json::value& found, std::string_view expected) const;
  // The argument error for `key` with a cause of the caller's own (a record
  // reader's text).
  sorn::Error invalid(std::string_view key, std::string_view cause) const { return error(key, cause); }

 private:
  // The value under `key`, or the missing-key error.
  sorn::Result<const boost::json::value*> find(std::string_view key) const;
  sorn::Error error(std::string_view key, std::string_view cause) const;

  std::string command_;
  boost::json::object values_;
};

// serde-style description of a JSON value for type errors: `string "abc"`,
// `integer `5``, `floating point `1.5``, `boolean `true``, `null`,
// `sequence`, `map`.
std::string describe_unexpected(const boost::json::value& value);

}  // namespace sorn::shell
