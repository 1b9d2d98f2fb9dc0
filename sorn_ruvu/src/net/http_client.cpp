/*
 * Runs HTTP GET and POST requests and a credentialed patterns fetch through libcurl's easy
 * interface, with one handle per call. perform sets up the handle from a Request and collects the
 * body through on_body only while the status is 2xx and within the size cap. It records status,
 * content type and error text in an Outcome. http_get and http_post turn that Outcome into a JSON
 * text with a "result" or "error" key, while fetch_patterns returns a Result with a stage prefix.
 * abort_http_transfers sets a flag that the progress callback checks during every transfer.
 */
#include "sorn_ruvu/src/net/http_client.hpp"

#include "sorn_ruvu/src/net/status_text.hpp"

#include "common/json/reader.hpp"
#include "common/json/writer.hpp"
#include "common/log/log.hpp"
#include "sorn_ruvu/src/app/board_log.hpp"

#include <curl/curl.h>
#include <fmt/format.h>
#include <glib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace sorn_ruvu_lib::net {
namespace {

// Set by abort_http_transfers and never cleared in this file, so transfers started after the call
// abort as well.
std::atomic<bool> g_abort{false};

void global_init() {
  static std::once_flag once;
  // call_once makes the library setup run once, even when the first transfers start on several
  // threads at the same time.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool is_token_char(unsigned char c) {
  // Besides letters and digits, these are the other characters allowed in an HTTP header name
  // token.
  static constexpr std::string_view kSpecials = "!#$%&'*+-.^_`|~";
  return std::isalnum(c) != 0 || kSpecials.find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_header_name(std::string_view name) {
  // Each char is cast to unsigned char before isalnum, which must not receive negative values.
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return is_token_char(static_cast<unsigned char>(c)); });
}

bool is_header_value(std::string_view value) {
  return std::none_of(value.begin(), value.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    // Control bytes other than tab, and DEL, are rejected, so a value cannot end the header line
    // early. Bytes 0x80 and above pass.
    return (byte < 0x20 && byte != '\t') || byte == 0x7F;
  });
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The body as UTF-8: decoded by the Content-Type's charset (UTF-8 when it
// names none); malformed sequences become U+FFFD.
std::string decode_body(const std::string& body, const char* content_type) {
  std::string charset;
  if (content_type != nullptr) {
    std::string type = lower(content_type);
    // For example, "text/html; Charset=\"ISO-8859-1\"; x=y" is lowered, cut after "charset=" and
    // at ';', and stripped of quotes, giving "iso-8859-1".
    if (auto at = type.find("charset="); at != std::string::npos) {
      charset = type.substr(at + 8);
      charset = charset.substr(0, charset.find_first_of("; \t"));
      charset.erase(std::remove(charset.begin(), charset.end(), '"'), charset.end());
    }
  }
  // UTF-8 bodies skip conversion. When the charset is unknown or the conversion fails, g_convert
  // returns null and the code falls through to the UTF-8 repair below.
  if (!charset.empty() && charset != "utf-8" && charset != "utf8") {
    gsize written = 0;
    gchar* converted = g_convert(body.data(), static_cast<gssize>(body.size()), "UTF-8", charset.c_str(), nullptr,
                                 &written, nullptr);
    if (converted != nullptr) {
      // The converted text is copied using the written count rather than a terminator search.
      std::string out(converted, written);
      g_free(converted);
      return out;
    }
  }
  gchar* valid = g_utf8_make_valid(body.data(), static_cast<gssize>(body.size()));
  std::string out(valid);
  g_free(valid);
  return out;
}

// Holds references and pointers into the caller's objects, so it must not outlive the call that
// built it. A null pointer means no headers, no body or no credentials, and user and pass are set
// together.
struct Request {
  const std::string& url;
  const HeaderMap* headers = nullptr;
  const std::string* post_body = nullptr;
  const std::string* user = nullptr;
  const std::string* pass = nullptr;
  HttpLimits limits;
};

struct Outcome {
  bool built = true;
  CURLcode code = CURLE_OK;
  std::string error;     // curl's description when code != OK
  long status = 0;       // last status received
  bool refused_status = false;  // body not read: the status was not 2xx
  bool body_too_large = false;  // stopped at the cap
  std::string body;
  std::string content_type;
};

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Reaches on_body through WRITEDATA and lives on perform's stack for the whole transfer.
struct WriteState {
  CURL* curl;
  Outcome* outcome;
  std::size_t max_body;
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* state = static_cast<WriteState*>(user);
  long status = 0;
  curl_easy_getinfo(state->curl, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299) {
    // Other statuses are answered from the status line alone.
    state->outcome->refused_status = true;
    // Taking fewer bytes than offered makes libcurl stop with a write error. The flag lets callers
    // report the status instead of that error.
    return 0;
  }
  // Compared against the remaining room so no sum can overflow. For example, with a 1024-byte cap
  // and 1000 bytes held, a 30-byte chunk is refused and none of it is kept.
  if (size * count > state->max_body - state->outcome->body.size()) {
    state->outcome->body_too_large = true;
    return 0;
  }
  state->outcome->body.append(data, size * count);
  return size * count;
}

// "the response body is larger than 16 MiB" (KiB, or bytes, for smaller caps).
std::string body_cap_text(std::size_t cap) {
  constexpr std::size_t kKiB = 1024;
  constexpr std::size_t kMiB = kKiB * kKiB;
  // For example, 16777216 gives "16 MiB", 2048 gives "2 KiB" and 1536 gives "1536 bytes". A cap of
  // 0 gives "0 MiB".
  if (cap % kMiB == 0) return fmt::format("the response body is larger than {} MiB", cap / kMiB);
  if (cap % kKiB == 0) return fmt::format("the response body is larger than {} KiB", cap / kKiB);
  return fmt::format("the response body is larger than {} bytes", cap);
}

// A nonzero return aborts the transfer. libcurl calls this only because CURLOPT_NOPROGRESS is set
// to 0 below.
int on_progress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) { return g_abort.load() ? 1 : 0; }

Outcome perform(const Request& request) {
  global_init();
  Outcome outcome;
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) {
    outcome.built = false;
    outcome.error = "cannot create a transfer handle";
    return outcome;
  }
  CURL* handle = curl.get();
  // Zeroed so that an empty message can be told apart after the transfer.
  char error_buffer[CURL_ERROR_SIZE] = {};
  WriteState state{handle, &outcome, request.limits.max_body};

  curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_buffer);
  // Keeps libcurl from using signals, which matters when transfers run on several threads.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(handle, CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_2);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &state);
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, on_progress);
  // Empty environment values are ignored and leave libcurl's default certificate store in place.
  if (const char* file = std::getenv("SSL_CERT_FILE"); file != nullptr && *file != '\0')
    curl_easy_setopt(handle, CURLOPT_CAINFO, file);
  if (const char* dir = std::getenv("SSL_CERT_DIR"); dir != nullptr && *dir != '\0')
    curl_easy_setopt(handle, CURLOPT_CAPATH, dir);
  // The first limit bounds the connect phase and the second the whole transfer, body included.
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.limits.connect.count()));
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(request.limits.total.count()));

  if (request.user != nullptr) {
    // Basic auth goes to the first host only (libcurl's default) and never
    // over plain http, redirects included. libcurl itself holds the line: a
    // URL without a scheme would otherwise be guessed as http.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_DEFAULT_PROTOCOL, "https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_UNRESTRICTED_AUTH, 0L);
    curl_easy_setopt(handle, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    curl_easy_setopt(handle, CURLOPT_USERNAME, request.user->c_str());
    curl_easy_setopt(handle, CURLOPT_PASSWORD, request.pass->c_str());
  } else {
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  }

  std::unique_ptr<curl_slist, ListDeleter> header_list;
  // When a list exists, curl_slist_append returns its same head, so release must come before reset
  // or reset would free the list. On failure the header is dropped and the old list is kept.
  auto add_header = [&](const std::string& line) {
    curl_slist* next = curl_slist_append(header_list.get(), line.c_str());
    if (next != nullptr) {
      header_list.release();
      header_list.reset(next);
    }
  };
  if (request.headers != nullptr) {
    for (const auto& [name, value] : *request.headers) {
      // "name;" sends an empty value; "name: " would remove the header.
      add_header(value.empty() ? name + ";" : name + ": " + value);
    }
  }
  if (request.post_body != nullptr) {
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    // libcurl does not copy these bytes, and the given size lets the body contain NUL bytes.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.post_body->data());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.post_body->size()));
    // The body goes as given: no form content type, no 100-continue wait.
    if (request.headers == nullptr || !request.headers->contains("content-type")) add_header("Content-Type:");
    if (request.headers == nullptr || !request.headers->contains("expect")) add_header("Expect:");
  }
  if (header_list) curl_easy_setopt(handle, CURLOPT_HTTPHEADER, header_list.get());

  outcome.code = curl_easy_perform(handle);
  // The status stays 0 when no response arrived.
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &outcome.status);
  char* content_type = nullptr;
  // The content-type text belongs to the handle, so it is copied before the handle is cleaned up.
  if (curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &content_type) == CURLE_OK && content_type != nullptr)
    outcome.content_type = content_type;
  // The cap message takes precedence over the write error that the refused chunk caused.
  if (outcome.body_too_large) outcome.error = body_cap_text(request.limits.max_body);
  else if (outcome.code != CURLE_OK) outcome.error = error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(outcome.code);
  return outcome;
}

bool is_success(long status) { return status >= 200 && status <= 299; }

// Answered from the status line: a status outside 2xx, body read or not.
bool status_refused(const Outcome& outcome) {
  // The second case covers non-2xx responses that had no body, where on_body never ran.
  return outcome.refused_status || (outcome.code == CURLE_OK && !is_success(outcome.status));
}

std::string envelope(std::string_view key_part, std::string_view text, std::string_view tail) {
  std::string out(key_part);
  // The text is added as a quoted, escaped JSON string, so a body cannot break the surrounding
  // object.
  sorn::json::append_string(out, text);
  out.append(tail);
  return out;
}

std::string success_envelope(std::string_view body) { return envelope("{ \"result\": ", body, " }"); }
std::string failure_envelope(std::string_view error) { return envelope("{ \"error\":", error, " }"); }

std::string envelope_for(const Outcome& outcome) {
  // The status is checked first, because a refused status also leaves curl with a write error.
  if (status_refused(outcome))
    return failure_envelope(status_text(outcome.status));
  if (outcome.code != CURLE_OK) return failure_envelope(outcome.error);
  return success_envelope(decode_body(outcome.body, outcome.content_type.c_str()));
}

}  // namespace

// Invalid JSON or a non-object gives an empty map, and non-string values and invalid names or
// values are skipped. Sorting makes the outcome fixed when names differ only in case:
// {"Accept":"a","accept":"b"} sorts "Accept" first, so "accept" ends up with "b".
HeaderMap build_header_map(std::string_view headers_json) {
  HeaderMap map;
  auto parsed = sorn::json::parse_value(headers_json);
  if (!parsed.ok() || !parsed->is_object()) return map;
  std::vector<std::pair<std::string_view, std::string_view>> members;
  for (const auto& member : parsed->get_object()) {
    if (member.value().is_string()) members.emplace_back(member.key(), member.value().get_string());
  }
  std::sort(members.begin(), members.end());
  for (const auto& [name, value] : members) {
    if (!is_header_name(name) || !is_header_value(value)) continue;
    map[lower(name)] = std::string(value);
  }
  return map;
}

std::string http_get(const std::string& url, const HeaderMap& headers, const HttpLimits& limits) {
  // Aggregate order is url then headers, so post_body stays null and the transfer is a GET.
  Request request{url, &headers};
  request.limits = limits;
  return envelope_for(perform(request));
}

std::string http_post(const std::string& url, const HeaderMap& headers, const std::string& body,
                      const HttpLimits& limits) {
  Request request{url, &headers, &body};
  request.limits = limits;
  return envelope_for(perform(request));
}

sorn::Result<std::string> fetch_patterns(const std::string& url, const std::string& user, const std::string& pass,
                                         const HttpLimits& limits) {
  // Only an explicit http scheme is refused here, in any case. Other schemes, and a URL without
  // one, are left to the https-only settings in perform.
  std::string scheme = lower(std::string_view(url).substr(0, url.find(':')));
  if (scheme == "http") return sorn::fail("Request error: credentials are sent over https only");

  Request request{url};
  request.user = &user;
  request.pass = &pass;
  request.limits = limits;
  Outcome outcome = perform(request);
  // Only a failure to create the handle reaches this branch.
  if (!outcome.built) return sorn::fail("Client build error: " + outcome.error);
  if (status_refused(outcome))
    return sorn::fail("HTTP " + status_text(outcome.status));
  if (outcome.code != CURLE_OK) {
    // A failure after a 2xx status line happened while the body was read.
    if (is_success(outcome.status)) return sorn::fail("Response read error: " + outcome.error);
    return sorn::fail("Request error: " + outcome.error);
  }
  std::string text = decode_body(outcome.body, outcome.content_type.c_str());
  // Logs the size of the decoded UTF-8 text, not the received bytes.
  SORN_LOG_DEBUG(app::kLogTarget, "Patterns fetched: {} bytes", text.size());
  return text;
}

void abort_http_transfers() { g_abort.store(true); }

}  // namespace sorn_ruvu_lib::net
