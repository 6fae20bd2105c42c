#pragma once

#include <string>

#include "core/semver.hpp"

namespace pixlore {

struct AppInfo {
  std::string name;        // "Pixlore"
  std::string version;     // "0.3.1"
  std::string identifier;  // reverse-domain application identifier
  std::string pageOrigin;  // "pixlore://localhost"
};

}  // namespace pixlore
