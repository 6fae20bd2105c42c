#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/http.hpp"
#include "core/local_file_scope.hpp"
#include "core/result.hpp"

namespace pixlore {

// An answer with no body that the page's own origin may read (local files and thumbnails).
HttpResponse pageReadableAnswer(int status, std::string_view pageOrigin);

// The decoded absolute path of a local-file URL's path (still percent-encoded: "/" and the
// encoded path as one segment), or Refused when it holds ".." or the scope doesn't admit it.
Result<std::string> admittedLocalPath(std::string_view rawPath, const LocalFileScope& scope);

// The answer for an image that declares more pixels than the web view may decode.
constexpr int kOversizedImageStatus = 422;

// Answers an "asset" URL. `rawPath` is the URI path still percent-encoded: "/" followed by
// the encoded absolute path as one segment. `origin` is the request's Origin header, if any.
HttpResponse serveLocalFile(std::string_view rawPath, const LocalFileScope& scope,
                            std::string_view pageOrigin,
                            std::optional<std::string_view> origin = std::nullopt);

// Answers with the bytes of a file the scope has already opened (a thumbnail job's photo), so
// what is served is what was looked at.
HttpResponse serveOpenedFile(const Handle& file, const std::string& path,
                             std::string_view pageOrigin);

}  // namespace pixlore
