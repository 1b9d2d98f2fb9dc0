#pragma once
// Brotli (RFC 7932) for the embedded front-end files: compressed once at
// build time, decompressed per request.
#include "common/core/result.hpp"

#include <cstdint>
#include <span>
#include <string>

namespace sorn::shell {

std::string brotli_compress(std::span<const std::uint8_t> bytes);
// `expected_size` sizes the output up front; a stream that decodes to a
// different length fails.
sorn::Result<std::string> brotli_decompress(std::span<const std::uint8_t> compressed, std::size_t expected_size);

}  // namespace sorn::shell
