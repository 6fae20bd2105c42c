#include "core/local_file_scope.hpp"

#include <algorithm>

namespace pixlore {
namespace {

std::string withoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

void LocalFileScope::grantFolder(const std::string& absolutePath) {
  if (absolutePath.empty() || absolutePath.front() != '/') return;
  std::string folder = withoutTrailingSlashes(absolutePath);
  std::lock_guard lock(mutex_);
  if (std::ranges::find(folders_, folder) == folders_.end()) folders_.push_back(std::move(folder));
}

bool LocalFileScope::admits(std::string_view decodedPath) const {
  if (decodedPath.find('\0') != std::string_view::npos) return false;
  std::lock_guard lock(mutex_);
  for (const std::string& folder : folders_) {
    if (decodedPath == folder) return true;
    const std::string_view prefix = folder == "/" ? std::string_view() : std::string_view(folder);
    if (decodedPath.size() > prefix.size() + 1 && decodedPath.starts_with(prefix) &&
        decodedPath[prefix.size()] == '/') {
      // Only a file directly in the folder: one more component, not "." or "..".
      const std::string_view name = decodedPath.substr(prefix.size() + 1);
      if (name.find('/') == std::string_view::npos && name != "." && name != "..") return true;
    }
  }
  return false;
}

}  // namespace pixlore
