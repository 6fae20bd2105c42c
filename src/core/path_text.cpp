/*
 * Turns a percent-encoded URL segment into path bytes and checks the text of a path before any
 * file is touched.
 */
#include "core/path_text.hpp"

namespace pixlore {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> percentDecode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      bytes.push_back(text[i]);
      continue;
    }
    // Both digits must lie inside the text: "%4" at the end gives nothing, and "%00" decodes to
    // NUL, which checkFilePath refuses.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hexValue(text[i + 1]);
    const int low = hexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return bytes;
}

bool hasParentComponent(std::string_view path) {
  std::size_t start = 0;
  // The loop runs to size inclusive so the last component is tested too: "/a/.." is true, "/a/..b"
  // is not.
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
    if (path.substr(start, end - start) == "..") return true;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return false;
}

Result<void> checkFilePath(std::string_view path) {
  // An empty path is an invalid argument; every other failure is Refused.
  if (path.empty()) return fail(ErrorKind::InvalidArgument, "empty path");
  const std::string shown(path);
  if (path.find('\0') != std::string_view::npos) {
    return fail(ErrorKind::Refused, shown + ": path holds a NUL character");
  }
  if (path.front() != '/') return fail(ErrorKind::Refused, shown + ": not an absolute path");
  if (hasParentComponent(path)) {
    return fail(ErrorKind::Refused, shown + ": path holds a \"..\" component");
  }
  return {};
}

}  // namespace pixlore
