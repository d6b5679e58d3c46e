#pragma once
// MD5 hex digests (the save-file check) and base64 (HTTP Basic credentials).

#include <optional>
#include <string>
#include <string_view>

namespace eng {

// 32 lower-case hexadecimal digits.
std::string md5Hex(std::string_view bytes);

// Standard alphabet with "=" padding, no line breaks.
std::string base64Encode(std::string_view bytes);

// The decoded bytes of strict standard base64 (length a multiple of 4, the
// standard alphabet, at most two "=" at the end). Anything else gives nothing,
// with a log line.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace eng
