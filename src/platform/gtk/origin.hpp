#pragma once

#include <string_view>

namespace pixlore::gtk {

// Whether `uri` is on `origin` ("pixlore://localhost"): the origin itself or a path under it.
inline bool isOnOrigin(std::string_view uri, std::string_view origin) {
  if (!uri.starts_with(origin)) return false;
  const std::string_view rest = uri.substr(origin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace pixlore::gtk
