/*
 * Runs a context-building function on a short-lived pthread whose stack size is set explicitly,
 * and blocks the caller until it finishes. The Job lives on the caller's stack and is shared with
 * the thread. The thread fills in result, and pthread_join makes that write visible before the
 * caller reads it.
 */
#include "common/shell/context_thread.hpp"

#include <pthread.h>

#include <exception>
#include <optional>
#include <string>

namespace sorn::shell {

namespace {

struct Job {
  const std::function<AppContext()>* build;
  std::optional<sorn::Result<AppContext>> result;
};

void* run_job(void* data) {
  Job& job = *static_cast<Job*>(data);
  // An exception escaping a thread's start routine would terminate the program, so every exception
  // is turned into a failed result here.
  try {
    job.result.emplace((*job.build)());
  } catch (const std::exception& error) {
    job.result.emplace(sorn::fail(error.what()));
  } catch (...) {
    job.result.emplace(sorn::fail("unknown failure"));
  }
  return nullptr;
}

}  // namespace

sorn::Result<AppContext> build_context_on_large_stack(const std::function<AppContext()>& build) {
  // std::thread cannot choose its stack size; pthread attributes can.
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextStackSize);
  Job job{&build, std::nullopt};
  pthread_t thread;
  int started = pthread_create(&thread, &attributes, run_job, &job);
  pthread_attr_destroy(&attributes);
  if (started != 0) return sorn::fail("unable to create thread with 8MiB stack");
  // After the join, result always holds a value, because run_job sets it on every path.
  pthread_join(thread, nullptr);
  return std::move(*job.result);
}

}  // namespace sorn::shell
