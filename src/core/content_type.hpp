#pragma once

#include <string_view>

namespace pixlore {

// The content type of a file by its name's extension; "application/octet-stream" when unknown.
std::string_view contentTypeFor(std::string_view path);

}  // namespace pixlore
