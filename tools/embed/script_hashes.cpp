/*
 * Finds the inline script text of an HTML page with a light scan rather than a full parse, and
 * turns each script into a quoted sha256 policy source. inlineScripts skips comments, matches
 * script tags without regard to case and takes the text up to the next closing tag. hashSource
 * normalizes line endings before hashing and base64 encoding, and scriptHashes chains the two.
 */
#include "embed/script_hashes.hpp"

#include "embed/base64.hpp"
#include "embed/sha256.hpp"

namespace pixlore::embed {
namespace {

// Lowers ASCII letters only, so every prefix passed in must already be lowercase.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool startsWithNoCase(std::string_view text, std::size_t at, std::string_view prefix) {
  // Assumes at is no greater than text.size(); otherwise the unsigned subtraction wraps.
  if (text.size() - at < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (lower(text[at + i]) != prefix[i]) return false;
  }
  return true;
}

std::size_t findNoCase(std::string_view text, std::size_t from, std::string_view needle) {
  for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
    if (startsWithNoCase(text, i, needle)) return i;
  }
  return std::string_view::npos;
}

bool endsTagName(char c) {
  return c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The position just after the ">" that closes the tag starting at `at`, quotes respected.
std::size_t endOfTag(std::string_view html, std::size_t at) {
  char quote = 0;
  for (std::size_t i = at; i < html.size(); ++i) {
    const char c = html[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i + 1;
    }
  }
  // An unclosed tag or quote runs to the end of the text.
  return html.size();
}

}  // namespace

std::vector<std::string> inlineScripts(std::string_view html) {
  std::vector<std::string> scripts;
  std::size_t pos = 0;
  while ((pos = html.find('<', pos)) != std::string_view::npos) {
    // Comments are skipped whole so that a script tag inside one is not counted. An unterminated
    // comment ends the scan.
    if (html.substr(pos).starts_with("<!--")) {
      const std::size_t end = html.find("-->", pos + 4);
      if (end == std::string_view::npos) break;
      pos = end + 3;
      continue;
    }
    // Seven is the length of "<script". The character after it must end the tag name, so
    // "<scripts>" is rejected.
    const bool isScript = startsWithNoCase(html, pos, "<script") &&
                          (pos + 7 == html.size() || endsTagName(html[pos + 7]));
    if (!isScript) {
      ++pos;
      continue;
    }
    const std::size_t textStart = endOfTag(html, pos);
    std::size_t textEnd = findNoCase(html, textStart, "</script");
    if (textEnd == std::string_view::npos) textEnd = html.size();
    scripts.emplace_back(html.substr(textStart, textEnd - textStart));
    pos = textEnd == html.size() ? textEnd : endOfTag(html, textEnd);
  }
  return scripts;
}

std::string hashSource(std::string_view scriptText) {
  std::string text;
  text.reserve(scriptText.size());
  for (std::size_t i = 0; i < scriptText.size(); ++i) {
    // For example, "a\r\nb\rc" becomes "a\nb\nc".
    if (scriptText[i] == '\r') {
      text.push_back('\n');
      if (i + 1 < scriptText.size() && scriptText[i + 1] == '\n') ++i;
    } else {
      text.push_back(scriptText[i]);
    }
  }
  return "'sha256-" + base64(sha256(text)) + "'";
}

std::vector<std::string> scriptHashes(std::string_view html) {
  std::vector<std::string> hashes;
  for (const std::string& script : inlineScripts(html)) hashes.push_back(hashSource(script));
  return hashes;
}

}  // namespace pixlore::embed
