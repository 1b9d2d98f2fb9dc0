#pragma once
// The prog bet XML with its check values replaced by "CK", after testing they
// are one and the same 13-digit number.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

namespace prog_test {

inline std::string with_checks_blanked(const std::string& xml) {
  static const std::regex check(R"re(ck="([0-9]*)")re");
  std::set<std::string> values;
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), check); it != std::sregex_iterator(); ++it)
    values.insert((*it)[1]);
  EXPECT_EQ(values.size(), 1u) << xml;
  if (!values.empty()) {
    EXPECT_EQ(values.begin()->size(), 13u) << xml;
  }
  return std::regex_replace(xml, check, R"(ck="CK")");
}

}  // namespace prog_test
