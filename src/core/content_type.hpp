#pragma once

#include <string_view>

namespace pixlore {

// The content type of a file by its name's extension (any case); "application/octet-stream"
// when unknown. The host's one table of extensions: what a file is served as, and which
// photos get thumbnails, come from it.
std::string_view contentTypeFor(std::string_view path);

}  // namespace pixlore
