#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pixlore {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// One answer to a web view request, on any scheme. It always goes out with a Content-Type
// header, so the page's fetch() sees the type of what it got.
struct HttpResponse {
  int status = 200;
  // Answers without a body of their own (refusals, errors) are plain text.
  std::string contentType = "text/plain; charset=utf-8";
  HttpHeaders headers;  // every header besides Content-Type
  std::string body;

  // The value of the first header with this name (ASCII case-insensitive), Content-Type
  // included; empty when there is none.
  std::string_view header(std::string_view name) const;
  // Every header the answer goes out with: Content-Type, then `headers`.
  HttpHeaders sentHeaders() const;
};

}  // namespace pixlore
