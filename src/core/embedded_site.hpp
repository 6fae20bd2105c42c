#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/http.hpp"

namespace pixlore {

struct EmbeddedFile {
  std::string_view path;  // "index.html", "assets/index.1234abcd.js": no leading slash
  std::span<const unsigned char> brotli;
  std::span<const std::string_view> scriptHashes;  // "'sha256-…'" for each script of a page
};

// The page's files; defined by the generated source of the build (library pixlore_embedded).
std::span<const EmbeddedFile> embeddedFiles();

// The stored policy text, kept exactly. Its "default-src:" (with a colon) names no directive and
// restricts nothing; it stays as given, and kPolicyRestrictions is appended to it.
inline constexpr std::string_view kStoredPolicy = "default-src: 'self'; media-src 'self' asset:";

// What the page loads and nothing more: images of its own, local files and thumbnails, their
// object URLs, data URLs and the map's tiles; fetches of its own and of the host's schemes; no
// frames, plug-ins, <base> or form submissions. Scripts are bounded by buildPolicy.
inline constexpr std::string_view kPolicyRestrictions =
    "img-src 'self' asset: thumb: blob: data: https://tile.openstreetmap.org; "
    "connect-src 'self' ipc: asset: thumb:; frame-src 'none'; object-src 'none'; "
    "base-uri 'none'; form-action 'none'";

// The stored text with kPolicyRestrictions appended: what pages' policies are built from.
std::string restrictedPolicy(std::string_view stored);

// The entry that answers a decoded request path: the path, path + ".html",
// path + "/index.html", then "index.html". Null when even the entry page is absent.
const EmbeddedFile* findEmbedded(std::string_view decodedPath, std::span<const EmbeddedFile> files);

// The policy of a page: the stored directives plus a "script-src" holding 'self' and the hashes.
std::string buildPolicy(std::string_view storedPolicy, std::span<const std::string> hashes);

// Answers a request of the web view for the page's own origin. `rawPath` is the URI path
// still percent-encoded ("/", "/assets/x.js").
HttpResponse serveEmbedded(std::string_view rawPath, std::span<const EmbeddedFile> files,
                           std::string_view storedPolicy,
                           std::span<const std::string> injectedHashes);

}  // namespace pixlore
