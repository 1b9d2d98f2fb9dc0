// HTTP on libcurl: header maps, the envelopes of http_get/http_post, and the
// pattern fetch with Basic auth over loopback HTTPS.
#include "board/command_harness.hpp"
#include "board/loopback_http_server.hpp"
#include "board/scoped_env.hpp"
#include "sorn_ruvu/src/net/http_client.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <optional>
#include <thread>

namespace {

using board_test::HttpAnswer;
using board_test::HttpExchange;
using board_test::LoopbackHttpServer;
using namespace sorn_ruvu_lib::net;

class Http : public ::testing::Test {
 protected:
  board_test::ScopedEnv no_proxy{"NO_PROXY", "127.0.0.1,localhost"};
  board_test::ScopedEnv no_proxy_lower{"no_proxy", "127.0.0.1,localhost"};
};

HttpAnswer route(const HttpExchange& request) {
  if (request.target == "/json") return {200, R"({"a":"b\\c","n":[1,2]})", {{"Content-Type", "application/json"}}};
  if (request.target == "/missing") return {404, "not here", {}};
  if (request.target == "/teapot") return {570, "", {}};
  if (request.target == "/latin1") return {200, "caf\xE9", {{"Content-Type", "text/plain; charset=ISO-8859-1"}}};
  if (request.target == "/broken") return {200, "ok\xFF", {}};
  if (request.target == "/moved") return {302, "", {{"Location", "/json"}}};
  if (request.target.starts_with("/status/")) return {static_cast<unsigned>(std::stoi(request.target.substr(8))), "", {}};
  return {200, request.body, {}};
}

TEST(HeaderMap, BuiltFromAJsonObjectText) {
  struct Case {
    std::string text;
    HeaderMap expected;
  } cases[] = {
      {"{}", {}},
      {"", {}},
      {"[\"a\"]", {}},
      {"not json", {}},
      {R"({"X-Token":"t","Retries":3,"Accept":"text/plain","flag":true})", {{"accept", "text/plain"}, {"x-token", "t"}}},
      // Of two names differing in case, the later in byte order wins.
      {R"({"x-id":"lower","X-Id":"upper"})", {{"x-id", "lower"}}},
      {R"({"x-id":"first","x-id":"last"})", {{"x-id", "last"}}},
      // Names and values a request cannot carry are skipped.
      {R"({"bad name":"v","x-ok":"tab\tin","x-bad":"line\r\nX-Injected: 1","x-utf":"\u00e9"})",
       {{"x-ok", "tab\tin"}, {"x-utf", "\xC3\xA9"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(build_header_map(c.text), c.expected) << c.text;
}

TEST_F(Http, GetAndPostReplyWithEnvelopes) {
  LoopbackHttpServer server(route);
  std::string json_reply = http_get(server.url("/json"), build_header_map(R"({"X-Token":"abc","Retries":3})"));
  EXPECT_EQ(json_reply, R"({ "result": "{\"a\":\"b\\\\c\",\"n\":[1,2]}" })");
  auto parsed = boost::json::parse(json_reply).as_object();
  EXPECT_EQ(parsed.at("result"), R"({"a":"b\\c","n":[1,2]})");
  auto request = server.requests().at(0);
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.headers.at("x-token"), "abc");
  EXPECT_EQ(request.headers.at("accept"), "*/*");
  EXPECT_EQ(request.headers.count("retries"), 0u);

  EXPECT_EQ(http_get(server.url("/missing"), {}), R"({ "error":"404 Not Found" })");
  EXPECT_EQ(http_get(server.url("/teapot"), {}), R"({ "error":"570 <unknown status code>" })");
  // The standard phrases, not Beast's table.
  struct Case {
    int status;
    std::string text;
  } statuses[] = {{418, "418 I'm a teapot"},
                  {425, "425 Too Early"},
                  {444, "444 <unknown status code>"},
                  {499, "499 <unknown status code>"},
                  {599, "599 <unknown status code>"},
                  {503, "503 Service Unavailable"}};
  for (const auto& c : statuses)
    EXPECT_EQ(http_get(server.url("/status/" + std::to_string(c.status)), {}), R"({ "error":")" + c.text + R"(" })");
  EXPECT_EQ(http_get(server.url("/latin1"), {}), "{ \"result\": \"caf\xC3\xA9\" }");
  EXPECT_EQ(http_get(server.url("/broken"), {}), "{ \"result\": \"ok\xEF\xBF\xBD\" }");
  EXPECT_EQ(http_get(server.url("/moved"), {}), R"({ "result": "{\"a\":\"b\\\\c\",\"n\":[1,2]}" })");

  std::string body = "a=1&b=\"two\"";
  EXPECT_EQ(http_post(server.url("/echo"), {}, body), R"({ "result": "a=1&b=\"two\"" })");
  auto posted = server.requests().back();
  EXPECT_EQ(posted.method, "POST");
  EXPECT_EQ(posted.body, body);
  EXPECT_EQ(posted.headers.count("content-type"), 0u);
  http_post(server.url("/echo"), build_header_map(R"({"Content-Type":"application/json"})"), "{}");
  EXPECT_EQ(server.requests().back().headers.at("content-type"), "application/json");
}

TEST_F(Http, FailuresBecomeErrorEnvelopes) {
  board_test::TempDir dir;
  std::ofstream(dir.path() / "secret.txt") << "secret";
  for (std::string url : {"file://" + (dir.path() / "secret.txt").string(), std::string("ftp://127.0.0.1/"),
                          std::string("http://127.0.0.1:1/"), std::string("not a url")}) {
    auto reply = http_get(url, {});
    auto parsed = boost::json::parse(reply).as_object();
    ASSERT_EQ(parsed.size(), 1u) << reply;
    EXPECT_TRUE(parsed.contains("error")) << reply;
    EXPECT_EQ(reply.find("secret\""), std::string::npos);
  }
}

// Every transfer ends by itself: a server that never answers meets the
// time-out, one that streams without end the body cap.
TEST_F(Http, TransfersAreBoundedInTimeAndBodySize) {
  LoopbackHttpServer server([](const HttpExchange& request) {
    HttpAnswer answer;
    answer.hang = request.target == "/hang";
    answer.hang_body = request.target == "/stall";
    answer.endless = request.target == "/endless";
    answer.body = std::string(64 * 1024, 'y');
    return answer;
  });
  HttpLimits short_time;
  short_time.total = std::chrono::milliseconds(300);
  HttpLimits small_body;
  small_body.total = std::chrono::minutes(5);
  small_body.max_body = 64 * 1024;

  for (const char* path : {"/hang", "/stall"}) {
    for (const std::string& reply :
         {http_get(server.url(path), {}, short_time), http_post(server.url(path), {}, "x", short_time)}) {
      auto parsed = boost::json::parse(reply).as_object();
      ASSERT_TRUE(parsed.contains("error")) << path << ": " << reply;
      EXPECT_NE(parsed.at("error").as_string().find("timed out"), boost::json::string::npos) << reply;
    }
  }
  EXPECT_EQ(http_get(server.url("/endless"), {}, small_body), R"({ "error":"the response body is larger than 64 KiB" })");
  EXPECT_EQ(http_post(server.url("/endless"), {}, "x", small_body),
            R"({ "error":"the response body is larger than 64 KiB" })");
  // A body of exactly the cap is whole.
  EXPECT_EQ(http_get(server.url("/full"), {}, small_body), R"({ "result": ")" + std::string(64 * 1024, 'y') + R"(" })");
}

class Fetch : public Http {
 protected:
  board_test::TempDir dir;
  board_test::TestCertificate cert = board_test::make_test_certificate(dir.path());
  board_test::ScopedEnv trust{"SSL_CERT_FILE", cert.cert_file.c_str()};
};

TEST_F(Fetch, SendsBasicAuthOverHttpsAndReturnsTheBody) {
  LoopbackHttpServer service(
      [](const HttpExchange& request) -> HttpAnswer {
        if (request.target == "/empty") return {204, "", {}};
        if (request.target == "/error") return {500, "boom", {}};
        return {200, R"({"count":1,"patterns":[]})", {}};
      },
      &cert);
  auto body = fetch_patterns(service.url("/search?q=1"), "user", "p@ss:word");
  ASSERT_TRUE(body.ok()) << body.error();
  EXPECT_EQ(*body, R"({"count":1,"patterns":[]})");
  // base64("user:p@ss:word")
  EXPECT_EQ(service.requests().at(0).headers.at("authorization"), "Basic dXNlcjpwQHNzOndvcmQ=");

  auto empty_pass = fetch_patterns(service.url("/"), "user", "");
  ASSERT_TRUE(empty_pass.ok());
  EXPECT_EQ(service.requests().back().headers.at("authorization"), "Basic dXNlcjo=");

  auto empty = fetch_patterns(service.url("/empty"), "u", "p");
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(*empty, "");
  auto failed = fetch_patterns(service.url("/error"), "u", "p");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "HTTP 500 Internal Server Error");
}

TEST_F(Fetch, CredentialsNeverLeaveHttpsOrTheFirstHost) {
  LoopbackHttpServer other([](const HttpExchange&) { return HttpAnswer{200, "elsewhere", {}}; }, &cert);
  std::string target = other.url("/landing");
  LoopbackHttpServer service([&](const HttpExchange&) { return HttpAnswer{302, "", {{"Location", target}}}; }, &cert);
  auto redirected = fetch_patterns(service.url("/"), "user", "pass");
  ASSERT_TRUE(redirected.ok()) << redirected.error();
  EXPECT_EQ(*redirected, "elsewhere");
  EXPECT_EQ(other.requests().at(0).headers.count("authorization"), 0u);

  // A plain-http listener, reached by a URL in any spelling libcurl takes
  // (without a scheme it would guess http): it never sees the credentials.
  LoopbackHttpServer plain([](const HttpExchange&) { return HttpAnswer{200, "plain", {}}; });
  const std::string http_url = plain.url("/x");
  const std::string without_scheme = http_url.substr(std::string("http://").size());
  for (const std::string& url : {http_url, "HTTP://" + without_scheme, without_scheme}) {
    auto refused = fetch_patterns(url, "user", "pass");
    ASSERT_FALSE(refused.ok()) << url;
    EXPECT_EQ(refused.error().rfind("Request error: ", 0), 0u) << url << ": " << refused.error();
  }
  for (const auto& request : plain.requests()) EXPECT_EQ(request.headers.count("authorization"), 0u) << request.target;

  // A redirect from https to plain http is not followed.
  LoopbackHttpServer downgrade([&](const HttpExchange&) { return HttpAnswer{302, "", {{"Location", http_url}}}; },
                               &cert);
  auto downgraded = fetch_patterns(downgrade.url("/"), "user", "pass");
  ASSERT_FALSE(downgraded.ok());
  for (const auto& request : plain.requests()) EXPECT_EQ(request.headers.count("authorization"), 0u) << request.target;
}

TEST_F(Fetch, FailureTexts) {
  LoopbackHttpServer service(
      [](const HttpExchange& request) {
        HttpAnswer answer;
        answer.hang = request.target == "/hang";
        answer.hang_body = request.target == "/stall";
        if (request.target == "/missing") answer.status = 404;
        return answer;
      },
      &cert);
  auto missing = fetch_patterns(service.url("/missing"), "u", "p");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "HTTP 404 Not Found");

  HttpLimits short_limits = kFetchLimits;
  short_limits.total = std::chrono::milliseconds(300);
  auto hung = fetch_patterns(service.url("/hang"), "u", "p", short_limits);
  ASSERT_FALSE(hung.ok());
  EXPECT_EQ(hung.error().rfind("Request error: ", 0), 0u) << hung.error();

  auto stalled = fetch_patterns(service.url("/stall"), "u", "p", short_limits);
  ASSERT_FALSE(stalled.ok());
  EXPECT_EQ(stalled.error().rfind("Response read error: ", 0), 0u) << stalled.error();

  HttpLimits small_body = kFetchLimits;
  small_body.max_body = 64 * 1024;
  LoopbackHttpServer endless([](const HttpExchange&) {
    HttpAnswer answer;
    answer.endless = true;
    return answer;
  }, &cert);
  auto flood = fetch_patterns(endless.url("/"), "u", "p", small_body);
  ASSERT_FALSE(flood.ok());
  EXPECT_EQ(flood.error(), "Response read error: the response body is larger than 64 KiB");

  auto unreachable = fetch_patterns("https://localhost:1/", "u", "p");
  ASSERT_FALSE(unreachable.ok());
  EXPECT_EQ(unreachable.error().rfind("Request error: ", 0), 0u) << unreachable.error();

  // A certificate the client does not trust.
  board_test::ScopedEnv distrust("SSL_CERT_FILE", "/nonexistent.pem");
  auto untrusted = fetch_patterns(service.url("/"), "u", "p");
  ASSERT_FALSE(untrusted.ok());
  EXPECT_EQ(untrusted.error().rfind("Request error: ", 0), 0u) << untrusted.error();
}

TEST_F(Fetch, CommandRunsAsATask) {
  LoopbackHttpServer service([](const HttpExchange&) { return HttpAnswer{200, "[]", {}}; }, &cert);
  board_test::CommandHarness board(dir.path() / "settings.json");
  boost::json::object args{{"url", service.url("/")}, {"user", "u"}, {"pass", "p"}};
  EXPECT_EQ(board.text("fetch_patterns", boost::json::serialize(args)), "[]");
  boost::json::object get_args{{"url", service.url("/")}, {"headers", "{}"}};
  EXPECT_EQ(board.text("http_get", boost::json::serialize(get_args)), R"({ "result": "[]" })");
}

// Transfers stalled on a server that never answers hold no thread that other
// commands need: the keyring command (on the blocking pool) is answered
// while both are still pending.
TEST_F(Fetch, StalledTransfersHoldUpNoOtherCommand) {
  board_test::ScopedEnv no_bus{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"};
  std::promise<sorn::shell::Reply> got, fetched;
  std::optional<LoopbackHttpServer> stalled;
  stalled.emplace(
      [](const HttpExchange&) {
        HttpAnswer answer;
        answer.hang = true;
        return answer;
      },
      &cert);
  board_test::CommandHarness board(dir.path() / "settings.json");
  auto got_reply = got.get_future();
  auto fetched_reply = fetched.get_future();
  boost::json::object get_args{{"url", stalled->url("/get")}, {"headers", "{}"}};
  board.router.invoke("http_get", get_args, [&](sorn::shell::Reply reply) { got.set_value(std::move(reply)); });
  boost::json::object fetch_args{{"url", stalled->url("/fetch")}, {"user", "u"}, {"pass", "p"}};
  board.router.invoke("fetch_patterns", fetch_args,
                      [&](sorn::shell::Reply reply) { fetched.set_value(std::move(reply)); });
  for (int i = 0; i < 500 && stalled->requests().size() < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(stalled->requests().size(), 2u);

  EXPECT_EQ(board.text("get_pattern_service"), R"({"url":"","user":"","has_password":false,"session_only":true})");
  EXPECT_EQ(got_reply.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  EXPECT_EQ(fetched_reply.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

  // The server goes away: both transfers end with their failure.
  stalled.reset();
  ASSERT_EQ(got_reply.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  ASSERT_EQ(fetched_reply.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  auto get_reply = got_reply.get();
  ASSERT_TRUE(get_reply.ok());
  EXPECT_TRUE(boost::json::parse(get_reply->as_string()).as_object().contains("error")) << get_reply->as_string();
  EXPECT_FALSE(fetched_reply.get().ok());
}

}  // namespace
