#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace pixlore {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string preRelease;  // without the leading "-"
  std::string build;       // without the leading "+"
};

// Strict semantic version "MAJOR.MINOR.PATCH[-pre][+build]".
Result<SemVer> parseSemVer(std::string_view text);

}  // namespace pixlore
