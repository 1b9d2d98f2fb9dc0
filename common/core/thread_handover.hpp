#pragma once
// Marks a hand-over of data between threads that a library orders with
// primitives ThreadSanitizer cannot see (GLib's locks are bare futexes): the
// sender calls `handing_over(p)` before giving `p` away, the receiver
// `taking_over(p)` before touching it. Nothing in other builds.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace sorn {

inline void handing_over([[maybe_unused]] void* address) {
#if defined(__SANITIZE_THREAD__)
  __tsan_release(address);
#endif
}

inline void taking_over([[maybe_unused]] void* address) {
#if defined(__SANITIZE_THREAD__)
  __tsan_acquire(address);
#endif
}

}  // namespace sorn
