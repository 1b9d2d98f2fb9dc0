#pragma once
// The pattern service's password, kept the way a Linux desktop keeps it:
// in the Secret Service (libsecret), one item per URL and user. Where no
// Secret Service answers, it is kept in memory for this run only. Never
// written to a file or a log.
//
// Every call blocks (D-Bus round trips) for at most the store's limit; run
// it off the main thread and off the runtime's threads.
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace sorn_ruvu_lib::app {

class PasswordStore {
 public:
  explicit PasswordStore(std::chrono::milliseconds limit = std::chrono::seconds(10));

  struct Lookup {
    std::optional<std::string> password;
    bool keyring_answered = false;  // false: the Secret Service is absent or failed
  };

  // True when the Secret Service took it; false when it is kept for this
  // session only.
  bool save(const std::string& url, const std::string& user, const std::string& password);
  // The session's copy when there is one, else the Secret Service's.
  Lookup find(const std::string& url, const std::string& user);

 private:
  std::chrono::milliseconds limit_;
  std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, std::string> session_;
};

}  // namespace sorn_ruvu_lib::app
