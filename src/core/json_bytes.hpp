#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace pixlore {

// JSON text between the host and the page carries paths as the bytes they are. A Linux file name
// need not be UTF-8 (an archive from an older system holds Latin-1 names), so each byte that is
// not part of a valid UTF-8 character travels as the lone surrogate U+DC80..U+DCFF with the same
// low byte, as Python's "surrogateescape" does. The page keeps it in its strings, and the host
// turns it back into the byte, so every name reaches the file it came from.

// Appends `bytes` as a JSON string: valid UTF-8 as it is, any other byte 0xXY as \udcXY; the
// quotation mark, the backslash and control characters escaped.
void appendJsonBytes(std::string& out, std::string_view bytes);
std::string jsonBytes(std::string_view bytes);

// Parses JSON text like a strict parser, except that in strings a lone escape \udc80..\udcff
// becomes the byte 0x80..0xff. Null for text that is not JSON, for any other unpaired surrogate,
// for raw bytes that are not UTF-8, and for nesting deeper than 64.
std::optional<nlohmann::json> parseJsonBytes(std::string_view text);

}  // namespace pixlore
