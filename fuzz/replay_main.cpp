// Replays committed corpora through the harnesses without libFuzzer, so the
// normal (GCC) build and CTest catch a regression on a known input:
//   sorn_fuzz_replay <harness> <file or folder>...
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#define SORN_FUZZ_HARNESS(name) extern "C" int sorn_fuzz_##name(const std::uint8_t* data, std::size_t size);
#include "harness_list.inc"
#undef SORN_FUZZ_HARNESS

namespace {

using Harness = int (*)(const std::uint8_t*, std::size_t);

struct Entry {
  std::string_view name;
  Harness run;
};

const Entry kHarnesses[] = {
#define SORN_FUZZ_HARNESS(name) {#name, &sorn_fuzz_##name},
#include "harness_list.inc"
#undef SORN_FUZZ_HARNESS
};

std::vector<std::filesystem::path> inputs_under(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> files;
  if (std::filesystem::is_directory(path)) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
      if (entry.is_regular_file()) files.push_back(entry.path());
  } else {
    files.push_back(path);
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <harness> <file or folder>...\n", argv[0]);
    return 2;
  }
  Harness run = nullptr;
  for (const auto& entry : kHarnesses)
    if (entry.name == argv[1]) run = entry.run;
  if (!run) {
    std::fprintf(stderr, "unknown harness %s\n", argv[1]);
    return 2;
  }
  std::size_t count = 0;
  for (int i = 2; i < argc; ++i) {
    for (const auto& file : inputs_under(argv[i])) {
      std::ifstream in(file, std::ios::binary);
      std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // A copy of exactly the input's size, so reads past it are caught
      // under a sanitizer as they are in the fuzzer.
      std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
      run(data.data(), data.size());
      ++count;
    }
  }
  if (count == 0) {
    std::fprintf(stderr, "no inputs for %s\n", argv[1]);
    return 1;
  }
  std::printf("%s: %zu inputs replayed\n", argv[1], count);
  return 0;
}
