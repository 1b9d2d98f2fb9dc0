// The pattern service's settings: the account file, the password kept by the
// Secret Service or for the session only, and fetch_patterns taking the
// stored password. The SecretService suite needs a running keyring; the
// CTest entry `sorn_ruvu_secret_service` runs it under dbus-run-session with
// an unlocked gnome-keyring (with_keyring.sh).
#include "board/command_harness.hpp"
#include "board/loopback_http_server.hpp"
#include "board/scoped_env.hpp"
#include "fixtures/test_certificate.hpp"
#include "sorn_ruvu/src/app/file_replace.hpp"
#include "sorn_ruvu/src/app/pattern_service.hpp"
#include "sorn_ruvu/src/app/password_store.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace {

using board_test::CommandHarness;
using board_test::HttpAnswer;
using board_test::HttpExchange;
using board_test::LoopbackHttpServer;
using namespace sorn_ruvu_lib::app;

std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string save_args(std::string_view url, std::string_view user, std::string_view pass) {
  boost::json::object args{{"url", url}, {"user", user}, {"pass", pass}};
  return boost::json::serialize(args);
}

std::string fetch_args(std::string_view url, std::string_view user) {
  boost::json::object args{{"url", url}, {"user", user}};
  return boost::json::serialize(args);
}

TEST(PatternServiceFile, WrittenPrivateAndReadBack) {
  board_test::TempDir dir;
  auto path = dir.path() / "sub" / "pattern_service.json";
  EXPECT_EQ(load_pattern_service(path), PatternServiceAccount{});
  PatternServiceAccount account{"https://patterns.example/api/r/sorn/patt/search", "me \"quoted\""};
  ASSERT_TRUE(write_pattern_service(path, account).ok());
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(read_file(path),
            "{\n  \"url\": \"https://patterns.example/api/r/sorn/patt/search\",\n  \"user\": \"me \\\"quoted\\\"\"\n}");
  EXPECT_EQ(load_pattern_service(path), account);

  std::ofstream(path) << R"({"url":"https://a/"})";
  EXPECT_EQ(load_pattern_service(path), PatternServiceAccount{});
}

// Whatever lies in the folder under a temporary file's name (a leftover of
// an earlier run, a planted link), the file ends up new and private, and
// nothing outside it is written.
TEST(PatternServiceFile, NeverWrittenThroughALeftoverOrALink) {
  board_test::TempDir dir;
  auto path = dir.path() / "pattern_service.json";
  auto victim = dir.path() / "victim.txt";
  // The first name tried holds what was planted; the second is free.
  const std::string planted = path.string() + ".first.tmp";
  const auto suffixes = [tried = 0]() mutable { return ++tried == 1 ? ".first.tmp" : ".second.tmp"; };
  struct Case {
    const char* name;
    std::function<void()> plant;
  } cases[] = {
      {"leftover file", [&] {
         std::ofstream(planted) << "old";
         std::filesystem::permissions(planted, std::filesystem::perms(0644));
       }},
      {"link to another file", [&] { std::filesystem::create_symlink(victim, planted); }},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(path);
    std::filesystem::remove(planted);
    std::ofstream(victim) << "untouched";
    c.plant();
    ASSERT_TRUE(replace_file(path, pattern_service_text({"https://a/", "u"}), 0600, suffixes).ok()) << c.name;
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0) << c.name;
    EXPECT_TRUE(S_ISREG(info.st_mode)) << c.name;
    EXPECT_EQ(info.st_mode & 0777, 0600u) << c.name;
    EXPECT_EQ(load_pattern_service(path), (PatternServiceAccount{"https://a/", "u"})) << c.name;
    EXPECT_EQ(read_file(victim), "untouched") << c.name;
  }
}

TEST(PatternServiceFile, EnvironmentOverridesNonEmptyValues) {
  board_test::ScopedEnv url("SORN_RUVU_PATTERN_URL", "https://env/");
  board_test::ScopedEnv user("SORN_RUVU_PATTERN_USER", "");
  board_test::ScopedEnv pass("SORN_RUVU_PATTERN_PASS", nullptr);
  EXPECT_EQ(with_environment({"https://file/", "file-user"}), (PatternServiceAccount{"https://env/", "file-user"}));
  EXPECT_EQ(take_password_from_environment(), std::nullopt);
  board_test::ScopedEnv set_pass("SORN_RUVU_PATTERN_PASS", "abc123");
  EXPECT_EQ(take_password_from_environment(), "abc123");
  // Taken once: nothing started later inherits it.
  EXPECT_EQ(std::getenv("SORN_RUVU_PATTERN_PASS"), nullptr);
  EXPECT_EQ(take_password_from_environment(), std::nullopt);
}

// Shared by both suites: the page's three commands against a loopback HTTPS
// pattern service.
class PatternServiceCommands : public ::testing::Test {
 protected:
  board_test::TempDir dir;
  board_test::ScopedEnv no_proxy{"NO_PROXY", "127.0.0.1,localhost"};
  board_test::TestCertificate cert = board_test::make_test_certificate(dir.path());
  board_test::ScopedEnv trust{"SSL_CERT_FILE", cert.cert_file.c_str()};
  board_test::ScopedEnv env_url{"SORN_RUVU_PATTERN_URL", nullptr};
  board_test::ScopedEnv env_user{"SORN_RUVU_PATTERN_USER", nullptr};
  board_test::ScopedEnv env_pass{"SORN_RUVU_PATTERN_PASS", nullptr};
  LoopbackHttpServer service{[](const HttpExchange&) { return HttpAnswer{200, R"({"count":0,"patterns":[]})", {}}; },
                             &cert};

  boost::json::object described(CommandHarness& board) {
    return boost::json::parse(board.text("get_pattern_service")).as_object();
  }

  // Saves a password, fetches without one, and checks what reached the
  // service and what reached the disk. Returns the reply of the save.
  boost::json::object save_and_fetch(CommandHarness& board) {
    std::string url = service.url("/api/r/sorn/patt/search");
    auto saved = boost::json::parse(board.text("save_pattern_service", save_args(url, "user", "s3cr3t")));
    EXPECT_EQ(board.text("fetch_patterns", fetch_args(url, "user")), R"({"count":0,"patterns":[]})");
    EXPECT_EQ(service.requests().back().headers.at("authorization"), "Basic dXNlcjpzM2NyM3Q=");  // user:s3cr3t
    std::string file = read_file(dir.path() / "pattern_service.json");
    EXPECT_NE(file.find("\"user\": \"user\""), std::string::npos) << file;
    EXPECT_EQ(file.find("s3cr3t"), std::string::npos) << file;
    return saved.as_object();
  }
};

// No Secret Service on this bus address: the password lasts for the session.
class SessionOnlyPassword : public PatternServiceCommands {
 protected:
  board_test::ScopedEnv no_bus{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"};
};

TEST_F(SessionOnlyPassword, KeptForTheRunningSessionAndNeverShown) {
  CommandHarness board(dir.path() / "settings.json");
  auto empty = described(board);
  EXPECT_EQ(boost::json::serialize(empty),
            R"({"url":"","user":"","has_password":false,"session_only":true})");
  EXPECT_EQ(board.text("fetch_patterns", fetch_args(service.url("/"), "user")),
            "ERR:the pattern service password is not set");

  auto saved = save_and_fetch(board);
  EXPECT_EQ(saved.at("has_password"), true);
  EXPECT_EQ(saved.at("session_only"), true);
  EXPECT_EQ(boost::json::serialize(saved).find("s3cr3t"), std::string::npos);

  // A page-given password wins; an empty one means the stored one.
  boost::json::object given{{"url", service.url("/")}, {"user", "user"}, {"pass", "other"}};
  board.text("fetch_patterns", boost::json::serialize(given));
  EXPECT_EQ(service.requests().back().headers.at("authorization"), "Basic dXNlcjpvdGhlcg==");
  given["pass"] = "";
  given["url"] = service.url("/api/r/sorn/patt/search");
  board.text("fetch_patterns", boost::json::serialize(given));
  EXPECT_EQ(service.requests().back().headers.at("authorization"), "Basic dXNlcjpzM2NyM3Q=");

  // Saving without a password keeps the stored one; another user has none.
  board.text("save_pattern_service", save_args(service.url("/api/r/sorn/patt/search"), "user", ""));
  EXPECT_EQ(described(board).at("has_password"), true);
  board.text("save_pattern_service", save_args(service.url("/api/r/sorn/patt/search"), "someone", ""));
  EXPECT_EQ(described(board).at("has_password"), false);

  // A new run (a new board) remembers URL and user, not the password.
  CommandHarness next(dir.path() / "settings.json");
  auto after = described(next);
  EXPECT_EQ(after.at("user"), "someone");
  EXPECT_EQ(after.at("has_password"), false);
}

// A command must leave the board's state with the owners it found: one
// release too many frees the state at exit while a command still holds it.
TEST_F(SessionOnlyPassword, CommandsLeaveTheStateWithTheOwnersItHad) {
  CommandHarness board(dir.path() / "settings.json");
  const long before = board.state.use_count();
  for (int call = 0; call < 3; ++call) described(board);
  // The finished tasks drop their copies on the runtime just after answering.
  for (int wait = 0; wait < 500 && board.state.use_count() > before; ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(board.state.use_count(), before);
}

TEST_F(SessionOnlyPassword, EnvironmentOverridesForHeadlessRuns) {
  board_test::ScopedEnv url("SORN_RUVU_PATTERN_URL", service.url("/env").c_str());
  board_test::ScopedEnv user("SORN_RUVU_PATTERN_USER", "envuser");
  board_test::ScopedEnv pass("SORN_RUVU_PATTERN_PASS", "envpass");
  CommandHarness board(dir.path() / "settings.json");
  EXPECT_EQ(std::getenv("SORN_RUVU_PATTERN_PASS"), nullptr);
  auto shown = described(board);
  EXPECT_EQ(shown.at("url").as_string(), service.url("/env"));
  EXPECT_EQ(shown.at("user"), "envuser");
  EXPECT_EQ(shown.at("has_password"), true);
  board.text("fetch_patterns", fetch_args(service.url("/env"), "envuser"));
  EXPECT_EQ(service.requests().back().headers.at("authorization"), "Basic ZW52dXNlcjplbnZwYXNz");
}

TEST_F(PatternServiceCommands, ArgumentsAreChecked) {
  CommandHarness board(dir.path() / "settings.json");
  EXPECT_EQ(board.text("save_pattern_service", R"({"url":"https://a/","user":"u"})"),
            "ERR:invalid args `pass` for command `save_pattern_service`: command save_pattern_service missing "
            "required key pass");
  EXPECT_EQ(board.text("fetch_patterns", R"({"url":"https://a/","user":"u","pass":5})"),
            "ERR:invalid args `pass` for command `fetch_patterns`: invalid type: integer `5`, expected a string");
}

// Runs only under with_keyring.sh (SORN_TEST_SECRET_SERVICE=1).
class SecretService : public PatternServiceCommands {
 protected:
  void SetUp() override {
    if (std::getenv("SORN_TEST_SECRET_SERVICE") == nullptr) GTEST_SKIP() << "runs under with_keyring.sh";
  }
};

TEST_F(SecretService, PasswordGoesToTheKeyringAndOutlivesTheRun) {
  {
    CommandHarness board(dir.path() / "settings.json");
    auto saved = save_and_fetch(board);
    EXPECT_EQ(saved.at("has_password"), true);
    EXPECT_EQ(saved.at("session_only"), false);
  }
  CommandHarness next(dir.path() / "settings.json");
  auto shown = described(next);
  EXPECT_EQ(shown.at("has_password"), true);
  EXPECT_EQ(shown.at("session_only"), false);
  EXPECT_EQ(next.text("fetch_patterns", fetch_args(service.url("/api/r/sorn/patt/search"), "user")),
            R"({"count":0,"patterns":[]})");
  EXPECT_EQ(service.requests().back().headers.at("authorization"), "Basic dXNlcjpzM2NyM3Q=");

  // One item per URL and user.
  PasswordStore store;
  EXPECT_EQ(store.find(service.url("/other"), "user").password, std::nullopt);
  EXPECT_TRUE(store.save(service.url("/other"), "user", "second"));
  EXPECT_EQ(store.find(service.url("/other"), "user").password, "second");
  EXPECT_EQ(store.find(service.url("/api/r/sorn/patt/search"), "user").password, "s3cr3t");
}

}  // namespace
