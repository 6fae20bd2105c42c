/*
 * Tests serveEmbedded, restrictedPolicy and buildPolicy against a table built in memory. Site
 * stores each path's own name, compressed, as that file's content, so a response body tells which
 * file was served. It also gives each page the one hash 'sha256-page'. The cases fix the lookup
 * order and its fallback to the entry page, the status codes for bad escapes and missing files,
 * content types by extension, and how stored text, restrictions and hashes combine into a policy.
 */
#include <gtest/gtest.h>

#include <list>

#include "core/embedded_site.hpp"
#include "embed/table_source.hpp"

namespace pixlore {
namespace {

// Stored text with no script-src, so any script-src in a result comes from the hashes.
constexpr std::string_view kPolicy = "default-src: 'self'; media-src 'self' asset:";

// A table built in the test: each file's content is its own name, compressed.
class Site {
 public:
  // The paths are views of the caller's strings and must outlive the Site, as literals do;
  // kPageHash is static so the span given to each page outlives the constructor.
  Site(std::initializer_list<std::string_view> paths) {
    static constexpr std::string_view kPageHash[] = {"'sha256-page'"};
    for (std::string_view path : paths) {
      // Adding to a list never moves earlier strings, so the spans built from them stay valid; a
      // vector's reallocation would not keep that.
      const std::string& data = compressed_.emplace_back(embed::brotliCompress(path));
      const bool page = path.ends_with(".html");
      files_.push_back(
          EmbeddedFile{path,
                       {reinterpret_cast<const unsigned char*>(data.data()), data.size()},
                       page ? std::span<const std::string_view>(kPageHash)
                            : std::span<const std::string_view>()});
    }
  }
  std::span<const EmbeddedFile> files() const { return files_; }

 private:
  std::list<std::string> compressed_;  // stable addresses
  std::vector<EmbeddedFile> files_;
};

// Lookup tries the decoded path, then the path with .html, then with /index.html. Anything else
// gets the entry page with status 200 when the table has one.
TEST(EmbeddedSite, LooksUpPathThenHtmlThenIndexThenEntryPage) {
  const Site site{"index.html",
                  "about.html",
                  "about/index.html",
                  "docs/index.html",
                  "assets/app.1234abcd.js",
                  "assets/app.css",
                  "plain"};
  const struct {
    std::string_view request;
    std::string_view served;
  } cases[] = {
      {"", "index.html"},
      {"/", "index.html"},
      {"/index.html", "index.html"},
      {"/assets/app.1234abcd.js", "assets/app.1234abcd.js"},
      {"/assets%2Fapp.css", "assets/app.css"},  // decoded before the lookup
      {"/plain", "plain"},
      {"/about", "about.html"},  // ".html" wins over "/index.html"
      {"/docs", "docs/index.html"},
      {"/docs/", "index.html"},
      {"/missing/route", "index.html"},
      {"/assets/../about", "index.html"},  // only the table is consulted, never the disk
  };
  // "/docs/" gets the entry page: with the trailing slash, no form of the path is in the table.
  for (const auto& c : cases) {
    const HttpResponse response = serveEmbedded(c.request, site.files(), kPolicy, {});
    EXPECT_EQ(response.status, 200) << c.request;
    EXPECT_EQ(response.body, c.served) << c.request;
  }
}

TEST(EmbeddedSite, MalformedEscapeIsABadRequest) {
  const Site site{"index.html"};
  // A % followed by non-hex characters or by nothing cannot be decoded and gives 400, not the
  // entry page.
  EXPECT_EQ(serveEmbedded("/a%zz", site.files(), kPolicy, {}).status, 400);
  EXPECT_EQ(serveEmbedded("/%", site.files(), kPolicy, {}).status, 400);
}

TEST(EmbeddedSite, WithoutEntryPageAnUnknownPathIsNotFound) {
  const Site site{"assets/app.css"};
  EXPECT_EQ(serveEmbedded("/missing", site.files(), kPolicy, {}).status, 404);
}

TEST(EmbeddedSite, ContentTypesByKindAndPolicyOnPagesOnly) {
  const Site site{"index.html",  "assets/a.js", "assets/m.mjs", "assets/s.css",
                  "favicon.ico", "img/x.png",   "f.woff",       "f.woff2",
                  "i.svg",       "d.json",      "blob"};
  // A caller's extra hash, expected ahead of the page's own hash in script-src.
  const std::string injected[] = {"'sha256-injected'"};
  const struct {
    std::string_view request;
    std::string_view type;
  } cases[] = {
      {"/", "text/html; charset=utf-8"},
      {"/assets/a.js", "text/javascript; charset=utf-8"},
      {"/assets/m.mjs", "text/javascript; charset=utf-8"},
      {"/assets/s.css", "text/css; charset=utf-8"},
      {"/favicon.ico", "image/x-icon"},
      {"/img/x.png", "image/png"},
      {"/f.woff", "font/woff"},
      {"/f.woff2", "font/woff2"},
      {"/i.svg", "image/svg+xml"},
      {"/d.json", "application/json"},
      {"/blob", "application/octet-stream"},
  };
  for (const auto& c : cases) {
    const HttpResponse response = serveEmbedded(c.request, site.files(), kPolicy, injected);
    EXPECT_EQ(response.contentType, c.type) << c.request;
    const bool page = c.type.starts_with("text/html");
    // Only HTML responses carry a non-empty policy header.
    EXPECT_EQ(!response.header("Content-Security-Policy").empty(), page) << c.request;
  }
  EXPECT_EQ(serveEmbedded("/", site.files(), kPolicy, injected).header("Content-Security-Policy"),
            "default-src: 'self'; media-src 'self' asset:; "
            "script-src 'self' 'sha256-injected' 'sha256-page'");
}

TEST(RestrictedPolicy, KeepsTheStoredTextAndRestrictsWhatThePageDoesNotUse) {
  const std::string policy = restrictedPolicy(kStoredPolicy);
  EXPECT_TRUE(policy.starts_with(std::string(kStoredPolicy) + "; ")) << policy;
  const std::string built = buildPolicy(policy, std::vector<std::string>{"'sha256-a'"});
  for (const char* directive : {
           "default-src: 'self'",
           "media-src 'self' asset:",
           "script-src 'self' 'sha256-a'",
           "img-src 'self' asset: thumb: blob: data: https://tile.openstreetmap.org",
           "connect-src 'self' ipc: asset: thumb:",
           "frame-src 'none'",
           "object-src 'none'",
           "base-uri 'none'",
           "form-action 'none'",
       }) {
    // Wrapping both sides in "; " and ";" matches a directive only whole, so a longer directive
    // that merely starts with the same text cannot satisfy it.
    EXPECT_NE(("; " + built + ";").find("; " + std::string(directive) + ";"), std::string::npos)
        << directive << " in " << built;
  }
  // Nothing that would let text run as code or inline script run.
  for (const char* loose : {"unsafe-inline", "unsafe-eval", "*"}) {
    EXPECT_EQ(built.find(loose), std::string::npos) << loose;
  }
  // Trailing spaces and semicolons of the stored text are dropped before the join; empty text
  // yields the restrictions alone.
  EXPECT_EQ(restrictedPolicy("a-src x;  "), "a-src x; " + std::string(kPolicyRestrictions));
  EXPECT_EQ(restrictedPolicy(""), kPolicyRestrictions);
}

// With no hashes, the text stays as stored. An existing script-src gains 'self' and the hashes
// after its own sources, and a hash already present is not repeated. Blank directives and extra
// spaces vanish, and empty text yields only the script-src.
TEST(BuildPolicy, AddsScriptSourcesToTheStoredDirectives) {
  const std::vector<std::string> two = {"'sha256-a'", "'sha256-b'"};
  const struct {
    std::string_view stored;
    std::vector<std::string> hashes;
    std::string_view policy;
  } cases[] = {
      {kPolicy, {}, "default-src: 'self'; media-src 'self' asset:"},
      {kPolicy, two,
       "default-src: 'self'; media-src 'self' asset:; script-src 'self' 'sha256-a' 'sha256-b'"},
      {"script-src https://cdn", two, "script-src https://cdn 'self' 'sha256-a' 'sha256-b'"},
      {"script-src 'self' 'sha256-a'", two, "script-src 'self' 'sha256-a' 'sha256-b'"},
      {"  img-src  'self' ;; media-src x ; ",
       {"'sha256-a'"},
       "img-src 'self'; media-src x; script-src 'self' 'sha256-a'"},
      {"", {"'sha256-a'"}, "script-src 'self' 'sha256-a'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(buildPolicy(c.stored, c.hashes), c.policy) << c.stored;
  }
}

}  // namespace
}  // namespace pixlore
