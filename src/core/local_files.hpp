#pragma once

#include <optional>
#include <string_view>

#include "core/http.hpp"
#include "core/local_file_scope.hpp"

namespace pixlore {

// Answers an "asset" URL. `rawPath` is the URI path still percent-encoded: "/" followed by
// the encoded absolute path as one segment. `origin` is the request's Origin header, if any.
HttpResponse serveLocalFile(std::string_view rawPath, const LocalFileScope& scope,
                            std::string_view pageOrigin,
                            std::optional<std::string_view> origin = std::nullopt);

}  // namespace pixlore
