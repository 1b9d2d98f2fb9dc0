/*
 * Thin wrappers over the Brotli library's one-shot encoder and decoder. They move bytes in and out
 * of std::string buffers.
 */
#include "common/shell/brotli_codec.hpp"

#include <brotli/decode.h>
#include <brotli/encode.h>

namespace sorn::shell {

std::string brotli_compress(std::span<const std::uint8_t> bytes) {
  // The buffer is first sized to the library's worst-case bound so the single call cannot run out
  // of room. It is then shrunk to the size the call reports.
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
  std::size_t size = out.size();
  // The files are compressed once per build: the best quality costs little.
  BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(), bytes.data(),
                        &size, reinterpret_cast<std::uint8_t*>(out.data()));
  out.resize(size);
  return out;
}

sorn::Result<std::string> brotli_decompress(std::span<const std::uint8_t> compressed, std::size_t expected_size) {
  std::string out(expected_size, '\0');
  std::size_t size = expected_size;
  BrotliDecoderResult result = BrotliDecoderDecompress(compressed.size(), compressed.data(), &size,
                                                       reinterpret_cast<std::uint8_t*>(out.data()));
  // The decoder has exactly expected_size bytes of room. A stream that needs more space ends in a
  // non-success result, and one that ends early leaves size smaller; both fail.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || size != expected_size)
    return sorn::fail("embedded asset does not decompress to its recorded size");
  return out;
}

}  // namespace sorn::shell
