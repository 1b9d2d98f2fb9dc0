/*
 * Reads, writes and overrides the pattern service account: the JSON file holds only the URL and
 * user, loading falls back to an empty account on any failure, writing goes through replace_file
 * with mode 0600, and the environment may override each field. The password comes only from the
 * environment, taken once.
 */
#include "sorn_ruvu/src/app/pattern_service.hpp"

#include "common/json/reader.hpp"
#include "common/json/writer.hpp"
#include "sorn_ruvu/src/app/file_replace.hpp"

#include <boost/json/object.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace sorn_ruvu_lib::app {
namespace {

std::optional<std::string> environment_text(const char* name) {
  const char* value = std::getenv(name);
  // Set but empty counts as unset, so SORN_RUVU_PATTERN_URL= keeps the file's value.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

}  // namespace

sorn::Result<PatternServiceAccount> parse_pattern_service(std::string_view text) {
  auto document = sorn::json::parse_document(text);
  if (!document.ok()) return std::move(document).take_error();
  sorn::json::RecordReader reader(*document, "struct PatternServiceAccount");
  PatternServiceAccount account;
  account.url = reader.text("url");
  account.user = reader.text("user");
  // The two reads are not checked one by one; finish's result decides whether the account is
  // returned.
  if (auto done = reader.finish(); !done.ok()) return std::move(done).take_error();
  return account;
}

std::string pattern_service_text(const PatternServiceAccount& account) {
  boost::json::object out;
  out["url"] = account.url;
  out["user"] = account.user;
  std::string text = sorn::json::to_pretty_text_in_order(out);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

PatternServiceAccount load_pattern_service(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  std::ostringstream text;
  text << file.rdbuf();
  auto parsed = parse_pattern_service(text.str());
  return parsed.ok() ? *parsed : PatternServiceAccount{};
}

sorn::Result<void> write_pattern_service(const std::filesystem::path& path, const PatternServiceAccount& account) {
  return replace_file(path, pattern_service_text(account), 0600);
}

PatternServiceAccount with_environment(PatternServiceAccount account) {
  if (auto url = environment_text("SORN_RUVU_PATTERN_URL")) account.url = std::move(*url);
  if (auto user = environment_text("SORN_RUVU_PATTERN_USER")) account.user = std::move(*user);
  return account;
}

std::optional<std::string> take_password_from_environment() {
  auto password = environment_text("SORN_RUVU_PATTERN_PASS");
  ::unsetenv("SORN_RUVU_PATTERN_PASS");
  return password;
}

}  // namespace sorn_ruvu_lib::app
