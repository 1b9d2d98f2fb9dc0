/*
 * Converts concurrency policies between text and the enum. Parsing ignores ASCII case and accepts
 * "skip" as an alias, while formatting always emits the canonical names.
 */
#include "sorn/src/automation/concurrency_policy.hpp"

#include <string>

namespace sorn_lib::automation {

sorn::Result<ConcurrencyPolicy> parse_concurrency_policy(std::string_view text) {
  // Only A–Z are lowered; other bytes are compared as given.
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // Because "skip" maps to skip_new and formats back as "skip_new", parsing then formatting
  // normalises the text.
  if (lower == "skip" || lower == "skip_new") return ConcurrencyPolicy::skip_new;
  if (lower == "cancel_prev") return ConcurrencyPolicy::cancel_prev;
  if (lower == "queue") return ConcurrencyPolicy::queue;
  if (lower == "concurrent") return ConcurrencyPolicy::concurrent;
  // The error quotes the text as given, not lower-cased.
  return sorn::fail("Unknown concurrency policy: " + std::string(text));
}

std::string_view format_concurrency_policy(ConcurrencyPolicy policy) {
  switch (policy) {
    case ConcurrencyPolicy::skip_new: return "skip_new";
    case ConcurrencyPolicy::cancel_prev: return "cancel_prev";
    case ConcurrencyPolicy::queue: return "queue";
    case ConcurrencyPolicy::concurrent: return "concurrent";
  }
  // Reached only for a value outside the listed enumerators.
  return "skip_new";
}

}  // namespace sorn_lib::automation
