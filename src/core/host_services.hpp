#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace pixlore {

struct FolderEntry {
  std::string path;  // folder + "/" + name
  std::string name;
};

// File services. Each refuses a path that is relative or holds a ".." component.
Result<std::vector<FolderEntry>> listFolder(const std::string& folder);
Result<std::string> readText(const std::string& path);  // strict UTF-8; a leading BOM is kept
Result<std::string> readBytes(const std::string& path);
// Replaces the file atomically: on failure the old file stays whole.
Result<void> writeText(const std::string& path, std::string_view contents);
// Replaces an existing target atomically; a copy onto itself leaves the file as it is.
Result<void> copyFileTo(const std::string& source, const std::string& target);

// Operating-system queries.
std::string osType();     // "Linux"
std::string platform();   // "linux"
std::string osVersion();  // kernel release
std::string arch();       // "x86_64", "aarch64", ...
std::string tempDir();

}  // namespace pixlore
