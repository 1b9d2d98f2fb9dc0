#pragma once
// Figures of a running process read from /proc: CPU time (user + system,
// all threads) and resident memory. -1 when the process is gone.
#include <sys/types.h>

#include <string>

namespace sorn_bench {

double cpu_seconds(pid_t pid);  // utime + stime of /proc/<pid>/stat
long rss_kib(pid_t pid);        // VmRSS of /proc/<pid>/status
long peak_rss_kib(pid_t pid);   // VmHWM: the largest RSS so far

// The 1-minute, 5-minute and 15-minute load averages, as /proc/loadavg
// writes them ("7.75 4.03 4.71").
std::string load_average();

}  // namespace sorn_bench
