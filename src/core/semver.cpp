/*
 * Parses strict semantic version strings into SemVer. parseSemVer cuts off the build part after
 * the first '+', then the pre-release part after the first '-' of what is left, and checks each
 * with validIdentifiers. It then splits the core at its first two dots into three numbers read by
 * parseNumber. Every failing step returns the same InvalidArgument error, which quotes the whole
 * input.
 */
#include "core/semver.hpp"

#include <charconv>

namespace pixlore {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isIdentifierChar(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// A numeric part: digits, no leading zero unless it is "0".
bool parseNumber(std::string_view text, std::uint64_t& out) {
  // "0" passes, while "01" and "" fail.
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return false;
  // Only plain digits reach from_chars; it then fails with result_out_of_range on values above the
  // uint64 maximum.
  for (char c : text) {
    if (!isDigit(c)) return false;
  }
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// Dot-separated identifiers; pre-release numeric identifiers may not have leading zeros.
bool validIdentifiers(std::string_view text, bool numericRule) {
  if (text.empty()) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    // For the last part dot is npos, so dot - start is huge and substr clamps it to the end of the
    // text.
    const std::string_view part = text.substr(start, dot - start);
    // An empty part rejects "a..b" and any leading or trailing dot.
    if (part.empty()) return false;
    bool numeric = true;
    for (char c : part) {
      if (!isIdentifierChar(c)) return false;
      numeric = numeric && isDigit(c);
    }
    // "rc.01" fails in a pre-release, but "0a" passes because it is not all digits; build
    // identifiers skip this rule.
    if (numericRule && numeric && part.size() > 1 && part[0] == '0') return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

}  // namespace

Result<SemVer> parseSemVer(std::string_view text) {
  const auto invalid = [&] {
    return fail(ErrorKind::InvalidArgument,
                "\"" + std::string(text) + "\" is not a semantic version (MAJOR.MINOR.PATCH)");
  };
  SemVer version;
  std::string_view rest = text;
  // '+' is cut first, so a '-' inside the build part ("1.0.0+b-7") is not read as the start of a
  // pre-release.
  if (const std::size_t plus = rest.find('+'); plus != std::string_view::npos) {
    version.build = rest.substr(plus + 1);
    if (!validIdentifiers(version.build, false)) return invalid();
    rest = rest.substr(0, plus);
  }
  if (const std::size_t dash = rest.find('-'); dash != std::string_view::npos) {
    version.preRelease = rest.substr(dash + 1);
    if (!validIdentifiers(version.preRelease, true)) return invalid();
    rest = rest.substr(0, dash);
  }
  const std::size_t dot1 = rest.find('.');
  // dot2 stays npos when there is no first dot, so "1" and "1.2" both fail.
  const std::size_t dot2 = dot1 == std::string_view::npos ? dot1 : rest.find('.', dot1 + 1);
  if (dot2 == std::string_view::npos) return invalid();
  if (!parseNumber(rest.substr(0, dot1), version.major) ||
      !parseNumber(rest.substr(dot1 + 1, dot2 - dot1 - 1), version.minor) ||
      !parseNumber(rest.substr(dot2 + 1), version.patch)) {
    return invalid();
  }
  return version;
}

}  // namespace pixlore
