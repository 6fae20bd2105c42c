/*
 * Tests three text checks used on request paths: `percentDecode` decodes exactly once and refuses
 * malformed escapes, `checkFilePath` refuses relative paths, ".." components and NUL, and
 * `isValidUtf8` validates strictly.
 */
#include <gtest/gtest.h>

#include "core/path_text.hpp"
#include "core/utf8.hpp"

namespace pixlore {
namespace {

// A `nullopt` in `decoded` means the input must be refused.
struct DecodeCase {
  const char* encoded;
  std::optional<std::string> decoded;
};

// Hexadecimal digits are read in either case and '+' stays '+'. A '%' not followed by two hex
// digits refuses the whole input: in "%%41" the first '%' meets "%4". Decoded bytes need not be
// UTF-8.
TEST(PercentDecode, DecodesOnceAndRejectsMalformedEscapes) {
  const DecodeCase cases[] = {
      {"plain", "plain"},
      {"%2Fhome%2Fa%20b.jpg", "/home/a b.jpg"},
      {"%2e%2e", ".."},
      {"%252e%252e", "%2e%2e"},  // decoded once only
      {"%C3%A9t%C3%A9", "\xC3\xA9t\xC3\xA9"},
      {"caf%E9.jpg", "caf\xE9.jpg"},  // a name need not be UTF-8: its bytes
      {"caf%e9.jpg", "caf\xE9.jpg"},  // lower-case hexadecimal
      {"%C3", "\xC3"},                // truncated sequence
      {"%ED%A0%80", "\xED\xA0\x80"},  // surrogate
      {"%00", std::string(1, '\0')},  // decoded; the path checks refuse it
      {"+", "+"},
      {"%", std::nullopt},
      {"a%", std::nullopt},
      {"%4", std::nullopt},
      {"%zz", std::nullopt},
      {"%%41", std::nullopt},
      {"%g1", std::nullopt},
  };
  for (const DecodeCase& c : cases) {
    EXPECT_EQ(percentDecode(c.encoded), c.decoded) << c.encoded;
  }
}

// Only a whole ".." component refuses a path, so names such as "..hidden" or "..." pass, and so
// does a trailing slash. The length 9 keeps the embedded NUL in the string.
TEST(FilePathCheck, RefusesRelativeParentAndNulBeforeTouchingDisk) {
  const struct {
    std::string path;
    bool accepted;
  } cases[] = {
      {"/home/user/photos", true},
      {"/home/user/photos/", true},
      {"/", true},
      {"/home/..hidden/a..b/...", true},
      {"/home/user/../root", false},
      {"/home/user/..", false},
      {"/..", false},
      {"..", false},
      {"home/user", false},
      {"./a", false},
      {"", false},
      {std::string("/home/a\0b", 9), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(checkFilePath(c.path).has_value(), c.accepted) << c.path;
  }
}

// Overlong forms, surrogates and values above U+10FFFF are invalid, while a byte order mark is
// accepted as an ordinary character.
TEST(Utf8, StrictValidation) {
  const struct {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain ascii", true},
      {"\xEF\xBB\xBFwith BOM", true},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},  // é € 😀
      {"\xF4\x8F\xBF\xBF", true},                      // U+10FFFF
      {"\xC0\x80", false},                             // overlong NUL
      {"\xE0\x80\xAF", false},                         // overlong "/"
      {"\xF0\x80\x80\xAF", false},                     // overlong "/"
      {"\xED\xA0\x80", false},                         // surrogate
      {"\xF4\x90\x80\x80", false},                     // above U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\x80", false},      // lone continuation
      {"\xE2\x82", false},  // truncated
      {"abc\xFF", false},
  };
  for (const auto& c : cases) {
    // `PrintToString` shows unprintable bytes escaped in the failure message.
    EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << ::testing::PrintToString(c.bytes);
  }
}

}  // namespace
}  // namespace pixlore
