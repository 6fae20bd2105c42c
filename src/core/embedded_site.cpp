/*
 * Serves the page's own files from an in-memory table of brotli-compressed entries. The request
 * path is percent-decoded and resolved with fallbacks; the entry is then decompressed and typed by
 * its extension. HTML answers also get a Content-Security-Policy: the stored policy is split into
 * directives on ';' and words on spaces, the injected and per-file script hashes are added to
 * script-src, and the directives are joined back with "; ".
 */
#include "core/embedded_site.hpp"

#include <algorithm>
#include <vector>

#include "core/brotli.hpp"
#include "core/content_type.hpp"
#include "core/path_text.hpp"

namespace pixlore {
namespace {

// One directive: its first word as the name, the following words as its sources.
struct Directive {
  std::string name;
  std::vector<std::string> sources;
};

std::string_view trim(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

std::vector<Directive> parsePolicy(std::string_view policy) {
  std::vector<Directive> directives;
  std::size_t start = 0;
  // The loop runs while start equals the size, so the text after the last ';' is read too; empty
  // parts are skipped, so "a b;;c" gives two directives.
  while (start <= policy.size()) {
    const std::size_t semicolon = std::min(policy.find(';', start), policy.size());
    const std::string_view part = trim(policy.substr(start, semicolon - start));
    start = semicolon + 1;
    if (part.empty()) continue;
    Directive directive;
    std::size_t wordStart = 0;
    while (wordStart <= part.size()) {
      // Words split on single spaces only; empty words from repeated spaces are skipped, but tabs
      // stay inside words.
      const std::size_t space = std::min(part.find(' ', wordStart), part.size());
      const std::string_view word = part.substr(wordStart, space - wordStart);
      wordStart = space + 1;
      if (word.empty()) continue;
      if (directive.name.empty()) {
        directive.name = word;
      } else {
        directive.sources.emplace_back(word);
      }
    }
    directives.push_back(std::move(directive));
  }
  return directives;
}

HttpResponse plain(int status) {
  HttpResponse response;
  response.status = status;
  return response;
}

}  // namespace

const EmbeddedFile* findEmbedded(std::string_view decodedPath,
                                 std::span<const EmbeddedFile> files) {
  const auto find = [&](const std::string& key) -> const EmbeddedFile* {
    const auto it = std::ranges::find(files, std::string_view(key), &EmbeddedFile::path);
    return it == files.end() ? nullptr : &*it;
  };
  const std::string path(decodedPath);
  // Tried in order: "about", "about.html", "about/index.html"; any path matching none falls back
  // to index.html, so 404 only comes when index.html is absent too.
  for (const std::string& key : {path, path + ".html", path + "/index.html"}) {
    if (const EmbeddedFile* file = find(key)) return file;
  }
  return find("index.html");
}

std::string restrictedPolicy(std::string_view stored) {
  std::string policy(trim(stored));
  while (!policy.empty() && policy.back() == ';') policy.pop_back();
  if (!policy.empty()) policy += "; ";
  return policy + std::string(kPolicyRestrictions);
}

std::string buildPolicy(std::string_view storedPolicy, std::span<const std::string> hashes) {
  std::vector<Directive> directives = parsePolicy(storedPolicy);
  if (!hashes.empty()) {
    // The name must match exactly, in the same case; without a script-src one is appended at the
    // end.
    auto it = std::ranges::find(directives, std::string("script-src"), &Directive::name);
    if (it == directives.end()) {
      directives.push_back({"script-src", {}});
      it = std::prev(directives.end());
    }
    std::vector<std::string>& sources = it->sources;
    // 'self' is added alongside the hashes so the site's own script files still load.
    if (std::ranges::find(sources, "'self'") == sources.end()) sources.emplace_back("'self'");
    for (const std::string& hash : hashes) {
      // A hash already listed is not added twice.
      if (std::ranges::find(sources, hash) == sources.end()) sources.push_back(hash);
    }
  }
  std::string policy;
  for (const Directive& directive : directives) {
    if (!policy.empty()) policy += "; ";
    policy += directive.name;
    for (const std::string& source : directive.sources) policy += ' ' + source;
  }
  return policy;
}

HttpResponse serveEmbedded(std::string_view rawPath, std::span<const EmbeddedFile> files,
                           std::string_view storedPolicy,
                           std::span<const std::string> injectedHashes) {
  std::optional<std::string> decoded = percentDecode(rawPath);
  // Malformed percent-encoding answers 400.
  if (!decoded) return plain(400);
  std::string_view path = *decoded;
  // An empty path means index.html; otherwise one leading slash is dropped.
  if (path.empty()) {
    path = "index.html";
  } else if (path.front() == '/') {
    path.remove_prefix(1);
  }
  const EmbeddedFile* file = findEmbedded(path, files);
  if (!file) return plain(404);
  Result<std::string> bytes = brotliDecompress(file->brotli);
  // An entry that fails to decompress answers 500.
  if (!bytes) return plain(500);

  HttpResponse response;
  response.contentType = contentTypeFor(file->path);
  response.body = std::move(*bytes);
  // Only HTML files get the policy header, with injected hashes first and the file's own after.
  if (file->path.ends_with(".html")) {
    std::vector<std::string> hashes(injectedHashes.begin(), injectedHashes.end());
    hashes.insert(hashes.end(), file->scriptHashes.begin(), file->scriptHashes.end());
    response.headers.emplace_back("Content-Security-Policy", buildPolicy(storedPolicy, hashes));
  }
  return response;
}

}  // namespace pixlore
