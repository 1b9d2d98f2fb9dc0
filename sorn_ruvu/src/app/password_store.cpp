/*
 * Stores and looks up the pattern service password through libsecret under one schema with url and
 * user attributes, with a per-process map as the fallback. Each libsecret call runs inside a
 * CallLimit, whose watcher thread cancels the call's GCancellable once the limit passes, so a hung
 * Secret Service costs at most that limit. The map's mutex is held only around map access, never
 * across a libsecret call.
 */
#include "sorn_ruvu/src/app/password_store.hpp"

#include "common/log/log.hpp"
#include "sorn_ruvu/src/app/board_log.hpp"

#include <libsecret/secret.h>

#include <condition_variable>
#include <thread>

namespace sorn_ruvu_lib::app {
namespace {

const SecretSchema* pattern_service_schema() {
  // Built once on first use; the zeroed slots after the two attributes end libsecret's attribute
  // list.
  static const SecretSchema schema = [] {
    SecretSchema s{};
    s.name = "com.sorn-ruvu.app.PatternService";
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0] = {"url", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[1] = {"user", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &schema;
}

// Cancels a libsecret call that outlives the limit (a Secret Service that
// hangs, or waits for an unlock prompt nobody answers).
class CallLimit {
 public:
  explicit CallLimit(std::chrono::milliseconds limit) : cancellable_(g_cancellable_new()) {
    // The watcher waits for done_ or the limit; on time-out it cancels the call. The destructor
    // sets done_ and joins before unreferencing, so the thread never outlives the cancellable it
    // uses.
    watcher_ = std::thread([this, limit] {
      std::unique_lock lock(mutex_);
      if (!cv_.wait_for(lock, limit, [this] { return done_; })) g_cancellable_cancel(cancellable_);
    });
  }
  ~CallLimit() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    cv_.notify_one();
    watcher_.join();
    g_object_unref(cancellable_);
  }
  CallLimit(const CallLimit&) = delete;
  CallLimit& operator=(const CallLimit&) = delete;

  GCancellable* cancellable() const { return cancellable_; }

 private:
  GCancellable* cancellable_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread watcher_;
};

}  // namespace

PasswordStore::PasswordStore(std::chrono::milliseconds limit) : limit_(limit) {}

bool PasswordStore::save(const std::string& url, const std::string& user, const std::string& password) {
  GError* error = nullptr;
  gboolean stored = FALSE;
  {
    CallLimit call(limit_);
    std::string label = "sorn_ruvu pattern service " + user + " @ " + url;
    stored = secret_password_store_sync(pattern_service_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                        password.c_str(), call.cancellable(), &error, "url", url.c_str(), "user",
                                        user.c_str(), nullptr);
  }
  // The lock is taken only after the libsecret call, so a slow keyring never blocks other callers
  // of the map.
  std::lock_guard lock(mutex_);
  // On success the session copy is dropped, so find falls through to the keyring; on failure the
  // password goes into the session map so this run still has it.
  if (stored && error == nullptr) {
    session_.erase({url, user});
    return true;
  }
  SORN_LOG_WARN(kLogTarget, "[pattern] Secret Service unavailable, password kept for this session only: {}",
                error != nullptr ? error->message : "unknown error");
  if (error != nullptr) g_error_free(error);
  session_[{url, user}] = password;
  return false;
}

PasswordStore::Lookup PasswordStore::find(const std::string& url, const std::string& user) {
  Lookup lookup;
  {
    std::lock_guard lock(mutex_);
    // A session copy wins over the keyring's, but the keyring is still asked so keyring_answered
    // shows whether the Secret Service works.
    if (auto kept = session_.find({url, user}); kept != session_.end()) lookup.password = kept->second;
  }
  GError* error = nullptr;
  gchar* found = nullptr;
  {
    CallLimit call(limit_);
    found = secret_password_lookup_sync(pattern_service_schema(), call.cancellable(), &error, "url", url.c_str(),
                                        "user", user.c_str(), nullptr);
  }
  // Any error, a cancellation at the limit included, returns whatever the session held with
  // keyring_answered still false.
  if (error != nullptr) {
    g_error_free(error);
    return lookup;
  }
  lookup.keyring_answered = true;
  if (found != nullptr) {
    if (!lookup.password) lookup.password = std::string(found);
    secret_password_free(found);  // wipes the copy
  }
  return lookup;
}

}  // namespace sorn_ruvu_lib::app
