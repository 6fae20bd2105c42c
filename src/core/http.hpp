#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pixlore {

// One answer to a web view request. When `headers` is not empty it already holds
// "Content-Type" too: WebKit ignores the content type once any header is set.
struct HttpResponse {
  int status = 200;
  std::string contentType;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The value of the first header with this name (ASCII case-insensitive), or empty.
  std::string_view header(std::string_view name) const;
};

}  // namespace pixlore
