/*
 * Writes each text's final, unmasked frame header into its own 10-byte slot and pairs it with a
 * buffer over the text itself, giving two buffers per text for a single gather write.
 */
#include "sorn/src/infrastructure/ws_broadcast/text_frames.hpp"

namespace sorn_lib::infrastructure::ws_broadcast {

namespace {

constexpr std::uint8_t kFinalText = 0x81;

// The header's length in bytes.
std::size_t write_header(std::array<std::uint8_t, 10>& header, std::uint64_t length) {
  header[0] = kFinalText;
  // The length picks the form: 100 fits in the second byte; 300 gives 126 then 0x01 0x2C; 70000
  // gives 127 then eight big-endian bytes.
  if (length < 126) {
    header[1] = static_cast<std::uint8_t>(length);
    return 2;
  }
  if (length <= 0xFFFF) {
    header[1] = 126;
    header[2] = static_cast<std::uint8_t>(length >> 8);
    header[3] = static_cast<std::uint8_t>(length);
    return 4;
  }
  header[1] = 127;
  for (int i = 0; i < 8; ++i) header[2 + i] = static_cast<std::uint8_t>(length >> (56 - 8 * i));
  return 10;
}

}  // namespace

void TextFrames::assign(const std::vector<SignalText>& texts) {
  // Sized first: the buffers point into the headers.
  headers_.resize(texts.size());
  buffers_.clear();
  buffers_.reserve(texts.size() * 2);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string& text = *texts[i];
    const std::size_t header_size = write_header(headers_[i], text.size());
    buffers_.emplace_back(headers_[i].data(), header_size);
    buffers_.emplace_back(text.data(), text.size());
  }
}

}  // namespace sorn_lib::infrastructure::ws_broadcast
