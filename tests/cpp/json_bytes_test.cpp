#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/json_bytes.hpp"
#include "core/utf8.hpp"

namespace pixlore {
namespace {

using nlohmann::json;

// Bytes of a name on disk, and the JSON string the page gets for them.
TEST(JsonBytes, NamesTravelAsTextAndComeBackAsTheSameBytes) {
  const struct {
    const char* what;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"valid UTF-8 stays as it is", "\xC3\xA9t\xC3\xA9 \xF0\x9F\x93\xB7.jpg",
       "\"\xC3\xA9t\xC3\xA9 \xF0\x9F\x93\xB7.jpg\""},
      {"Latin-1 byte", "caf\xE9.jpg", "\"caf\\udce9.jpg\""},
      {"lone continuation byte", "\x80.png", "\"\\udc80.png\""},
      {"truncated sequence", "\xE2\x82.gif", "\"\\udce2\\udc82.gif\""},
      {"truncated at the end", "a\xF0\x9F\x93", "\"a\\udcf0\\udc9f\\udc93\""},
      {"overlong \"/\"", "\xC0\xAF", "\"\\udcc0\\udcaf\""},
      {"overlong 3 bytes", "\xE0\x80\xAF", "\"\\udce0\\udc80\\udcaf\""},
      {"UTF-8 form of the surrogate U+DCE9", "\xED\xB3\xA9", "\"\\udced\\udcb3\\udca9\""},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "\"\\udcf4\\udc90\\udc80\\udc80\""},
      {"never a UTF-8 byte", "\xFF\xFE", "\"\\udcff\\udcfe\""},
      {"invalid between valid characters", "\xC3\xA9\xE9\xC3\xA9", "\"\xC3\xA9\\udce9\xC3\xA9\""},
      {"JSON's own escapes", "q\"b\\\n\x01\x7F", "\"q\\\"b\\\\\\u000a\\u0001\x7F\""},
  };
  // Every case must meet three conditions: the exact text, text that is valid UTF-8 even when the
  // input bytes are not, and a parse that returns the original bytes.
  for (const auto& c : cases) {
    const std::string text = jsonBytes(c.bytes);
    EXPECT_EQ(text, c.text) << c.what;
    EXPECT_TRUE(isValidUtf8(text)) << c.what;
    const std::optional<json> back = parseJsonBytes(text);
    ASSERT_TRUE(back.has_value()) << c.what;
    EXPECT_EQ(back->get<std::string>(), c.bytes) << c.what;
  }
}

// What the page may send: its strings as JSON.stringify writes them.
TEST(JsonBytes, ParsingTurnsOnlyByteSurrogatesIntoBytes) {
  const struct {
    const char* what;
    std::string text;
    std::optional<std::string> bytes;
  } cases[] = {
      {"a byte's surrogate", R"("caf\udce9.jpg")", "caf\xE9.jpg"},
      {"upper-case hexadecimal", R"("\uDCE9")", "\xE9"},
      {"lowest and highest byte", R"("\udc80\udcff")", "\x80\xFF"},
      {"the character U+00E9 is not the byte", R"("caf\u00e9")", "caf\xC3\xA9"},
      {"two byte surrogates that spell a character give its bytes", R"("\udcc3\udca9")",
       "\xC3\xA9"},
      {"a surrogate pair is one character", R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {"a high surrogate before a byte's surrogate pairs with it", R"("\ud83d\udce9")",
       "\xF0\x9F\x93\xA9"},
      {"NUL passes (the path checks refuse it)", R"("a\u0000b")", std::string("a\0b", 3)},
      {"raw UTF-8", "\"\xC3\xA9\"", "\xC3\xA9"},
      {"an ASCII byte never has a surrogate", R"("\udc41")", std::nullopt},
      {"U+DC00", R"("\udc00")", std::nullopt},
      {"a low surrogate above the bytes", R"("\udd00")", std::nullopt},
      {"a lone high surrogate", R"("\ud83d")", std::nullopt},
      {"a high surrogate before a character", R"("\ud83dx")", std::nullopt},
      {"two high surrogates", R"("\ud83d\ud83d")", std::nullopt},
      {"a raw byte that is not UTF-8", "\"caf\xE9\"", std::nullopt},
      {"a raw control character", "\"a\nb\"", std::nullopt},
      {"a short escape", R"("\udce")", std::nullopt},
      {"an unknown escape", R"("\x41")", std::nullopt},
      {"unterminated", R"("abc)", std::nullopt},
  };
  // A case that expects refusal must produce no value at all, not an empty string.
  for (const auto& c : cases) {
    const std::optional<json> parsed = parseJsonBytes(c.text);
    if (!c.bytes) {
      EXPECT_FALSE(parsed.has_value()) << c.what;
      continue;
    }
    ASSERT_TRUE(parsed.has_value()) << c.what;
    EXPECT_EQ(parsed->get<std::string>(), *c.bytes) << c.what;
  }
}

// Everything without surrogates reads as a strict JSON parser reads it.
TEST(JsonBytes, OtherwiseParsesLikeStrictJson) {
  // These documents contain no surrogate escapes, so the library's non-throwing parse is the
  // reference for each of them, both accepted and refused. They cover a number at the largest
  // unsigned 64-bit value and a duplicated key.
  const std::string documents[] = {
      R"({"path":"/a b/c.jpg","contents":"{\"files\":[]}"})",
      R"({"defaultPath":null})",
      " { \"a\" : [ 1 , -0.5e+3 , 2E-2 , 18446744073709551615 , -9 ] , \"b\" : true } ",
      R"({"x":{"y":[[],{}]},"f":false,"s":"\"\\\/\b\f\n\r\t"})",
      R"({"dup":1,"dup":2})",
      "[]",
      "\"text\"",
      "0",
      "{}",
      "",
      "{",
      "{\"a\":1,}",
      "[1,]",
      "{\"a\" 1}",
      "{a:1}",
      "01",
      "1.",
      "-",
      ".5",
      "1e",
      "+1",
      "tru",
      "nul",
      "{} {}",
      "[1 2]",
      "'a'",
      "NaN",
  };
  for (const std::string& text : documents) {
    // With exceptions off, `json::parse` returns a discarded value instead of throwing on bad
    // input.
    const json expected = json::parse(text, nullptr, false);
    const std::optional<json> parsed = parseJsonBytes(text);
    if (expected.is_discarded()) {
      EXPECT_FALSE(parsed.has_value()) << text;
    } else {
      ASSERT_TRUE(parsed.has_value()) << text;
      // Whole-value equality also requires `parseJsonBytes` to keep the same value for the
      // duplicated key as the library does.
      EXPECT_EQ(*parsed, expected) << text;
    }
  }
}

// The limit is exact: 64 levels parse and 65 do not. A 100000-level unclosed input must also be
// refused rather than followed to its end.
TEST(JsonBytes, NestingIsBounded) {
  // Builds `depth` brackets opening and then closing, e.g. nested(2) is "[[]]".
  const auto nested = [](int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
  };
  EXPECT_TRUE(parseJsonBytes(nested(64)).has_value());
  EXPECT_FALSE(parseJsonBytes(nested(65)).has_value());
  EXPECT_FALSE(parseJsonBytes(std::string(100000, '[')).has_value());
}

}  // namespace
}  // namespace pixlore
