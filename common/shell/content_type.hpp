#pragma once
// The content type served for a file, by its extension (case-insensitive);
// "application/octet-stream" for anything unknown.
#include <string_view>

namespace sorn::shell {

std::string_view content_type_for(std::string_view path);

}  // namespace sorn::shell
