/*
 * Carries raw bytes through JSON text and back. appendJsonBytes writes valid UTF-8 as it stands
 * and each stray byte as a surrogate escape. parseJsonBytes runs a recursive-descent Parser that
 * turns that escape back into the byte and otherwise refuses what a strict parser would. The two
 * sides share utf8CharacterLength to decide what is valid UTF-8, and numbers are converted by
 * nlohmann::json.
 */
#include "core/json_bytes.hpp"

#include "core/utf8.hpp"

namespace pixlore {
namespace {

using nlohmann::json;

constexpr char kHex[] = "0123456789abcdef";
// Nesting limit for objects and arrays: the outermost sits at depth 0, so 64 levels parse and a
// 65th fails, which bounds the recursion of parseValue.
constexpr int kMaxDepth = 64;

void appendUnicodeEscape(std::string& out, unsigned unit) {
  out += "\\u";
  out += kHex[(unit >> 12) & 15];
  out += kHex[(unit >> 8) & 15];
  out += kHex[(unit >> 4) & 15];
  out += kHex[unit & 15];
}

// Encodes one code point as UTF-8 in one to four bytes: U+00E9 gives 0xC3 0xA9, and U+1F600 gives
// four bytes led by 0xF0.
void appendUtf8(std::string& out, unsigned codePoint) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (codePoint >> 18));
    out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Walks text_ with the cursor at_; each step consumes what it reads and returns false at the first
// error, which ends the whole parse.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  // Whitespace may follow the value, but any other trailing text, or empty text, gives nothing.
  std::optional<json> document() {
    json value;
    if (!parseValue(value, 0)) return std::nullopt;
    skipSpace();
    if (at_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  void skipSpace() {
    while (at_ < text_.size() && isJsonSpace(text_[at_])) ++at_;
  }

  bool take(char c) {
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  bool takeWord(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  bool parseValue(json& out, int depth) {
    skipSpace();
    if (at_ >= text_.size()) return false;
    switch (text_[at_]) {
      case '{':
        // The depth is checked before descending, and the container parses its members at depth +
        // 1.
        return depth < kMaxDepth && parseObject(out, depth + 1);
      case '[':
        return depth < kMaxDepth && parseArray(out, depth + 1);
      case '"': {
        std::string text;
        if (!parseString(text)) return false;
        out = std::move(text);
        return true;
      }
      case 't':
        out = true;
        return takeWord("true");
      case 'f':
        out = false;
        return takeWord("false");
      case 'n':
        out = nullptr;
        return takeWord("null");
      default:
        // Anything else is tried as a number, so a trailing comma as in [1,] fails here on the
        // ']'.
        return parseNumber(out);
    }
  }

  bool parseObject(json& out, int depth) {
    ++at_;  // '{'
    out = json::object();
    skipSpace();
    if (take('}')) return true;
    while (true) {
      skipSpace();
      std::string key;
      if (at_ >= text_.size() || text_[at_] != '"' || !parseString(key)) return false;
      skipSpace();
      if (!take(':')) return false;
      json value;
      if (!parseValue(value, depth)) return false;
      // A repeated key replaces the earlier value: {"a":1,"a":2} gives a = 2.
      out[std::move(key)] = std::move(value);
      skipSpace();
      if (take('}')) return true;
      if (!take(',')) return false;
    }
  }

  bool parseArray(json& out, int depth) {
    ++at_;  // '['
    out = json::array();
    skipSpace();
    if (take(']')) return true;
    while (true) {
      json value;
      if (!parseValue(value, depth)) return false;
      out.push_back(std::move(value));
      skipSpace();
      if (take(']')) return true;
      if (!take(',')) return false;
    }
  }

  // The number's text is checked against JSON's grammar here and converted by the JSON library.
  bool parseNumber(json& out) {
    const std::size_t start = at_;
    take('-');
    // A leading zero stands alone: in "01" the number ends after the 0, and the 1 then fails as
    // trailing text.
    if (!take('0')) {
      if (at_ >= text_.size() || !isDigit(text_[at_])) return false;
      while (at_ < text_.size() && isDigit(text_[at_])) ++at_;
    }
    if (take('.')) {
      if (at_ >= text_.size() || !isDigit(text_[at_])) return false;
      while (at_ < text_.size() && isDigit(text_[at_])) ++at_;
    }
    if (take('e') || take('E')) {
      if (!take('+')) take('-');
      if (at_ >= text_.size() || !isDigit(text_[at_])) return false;
      while (at_ < text_.size() && isDigit(text_[at_])) ++at_;
    }
    // With exceptions off, text the library rejects comes back discarded instead of throwing.
    out = json::parse(text_.substr(start, at_ - start), nullptr, false);
    return !out.is_discarded();
  }

  bool parseHex4(unsigned& unit) {
    if (at_ + 4 > text_.size()) return false;
    unit = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text_[at_++];
      unit <<= 4;
      if (c >= '0' && c <= '9') {
        unit |= static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        unit |= static_cast<unsigned>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        unit |= static_cast<unsigned>(c - 'A' + 10);
      } else {
        return false;
      }
    }
    return true;
  }

  bool parseUnicodeEscape(std::string& out) {
    unsigned unit;
    if (!parseHex4(unit)) return false;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      unsigned low;
      if (!takeWord("\\u") || !parseHex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
      appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      // Only the bytes that are never valid alone have a surrogate; an ASCII byte never does.
      if (unit < 0xDC80 || unit > 0xDCFF) return false;
      out += static_cast<char>(unit & 0xFF);
    } else {
      appendUtf8(out, unit);
    }
    return true;
  }

  bool parseString(std::string& out) {
    ++at_;  // '"'
    while (at_ < text_.size()) {
      // The plain run up to the next quotation mark, backslash or control character.
      const std::size_t start = at_;
      // Scans a run that needs no unescaping so it is appended in one piece; a non-ASCII byte must
      // start a character by utf8CharacterLength, and a length of 0 fails the string.
      while (at_ < text_.size()) {
        const auto c = static_cast<unsigned char>(text_[at_]);
        if (c == '"' || c == '\\' || c < 0x20) break;
        if (c < 0x80) {
          ++at_;
          continue;
        }
        const std::size_t length = utf8CharacterLength(text_, at_);
        if (length == 0) return false;
        at_ += length;
      }
      out.append(text_.substr(start, at_ - start));
      if (at_ >= text_.size()) return false;
      const char c = text_[at_++];
      if (c == '"') return true;
      // A raw control character stops the run and fails here, since JSON requires it escaped.
      if (c != '\\' || at_ >= text_.size()) return false;
      switch (text_[at_++]) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u':
          if (!parseUnicodeEscape(out)) return false;
          break;
        default:
          return false;
      }
    }
    return false;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

void appendJsonBytes(std::string& out, std::string_view bytes) {
  out += '"';
  for (std::size_t i = 0; i < bytes.size();) {
    // A run of printable ASCII that needs no escape goes in whole: most names are nothing else.
    const std::size_t start = i;
    while (i < bytes.size()) {
      const auto c = static_cast<unsigned char>(bytes[i]);
      if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') break;
      ++i;
    }
    out.append(bytes.substr(start, i - start));
    if (i >= bytes.size()) break;
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c < 0x20) {
      appendUnicodeEscape(out, c);
      ++i;
    } else if (const std::size_t length = utf8CharacterLength(bytes, i); length > 0) {
      out.append(bytes.substr(i, length));
      i += length;
    } else {
      appendUnicodeEscape(out, 0xDC00 | c);
      ++i;
    }
  }
  out += '"';
}

std::string jsonBytes(std::string_view bytes) {
  std::string out;
  // Room for the bytes and the two quotation marks; escapes grow the string further.
  out.reserve(bytes.size() + 2);
  appendJsonBytes(out, bytes);
  return out;
}

std::optional<json> parseJsonBytes(std::string_view text) { return Parser(text).document(); }

}  // namespace pixlore
