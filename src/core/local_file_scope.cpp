/*
 * Keeps the granted folders as path and shared handle pairs under a mutex. grantFolder opens a
 * folder and adds or refreshes its pair, and locate matches a decoded path's text against the
 * pairs to give the handle and one name beneath it.
 */
#include "core/local_file_scope.hpp"

#include <algorithm>

namespace pixlore {
namespace {

std::string withoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

Result<void> LocalFileScope::grantFolder(const std::string& absolutePath) {
  if (absolutePath.empty() || absolutePath.front() != '/') {
    return fail(ErrorKind::InvalidArgument, absolutePath + ": not an absolute path");
  }
  std::string folder = withoutTrailingSlashes(absolutePath);
  Result<Handle> handle = openGrantedFolder(folder);
  if (!handle) return std::unexpected(handle.error());
  // The folder is opened before the lock is taken, so the mutex guards only the list; ScopedPath
  // copies already handed out keep a replaced handle alive.
  auto shared = std::make_shared<const Handle>(std::move(*handle));
  std::lock_guard lock(mutex_);
  // Granted again: the folder of that name now, should it have been replaced meanwhile.
  const auto it = std::ranges::find(folders_, folder, &Granted::path);
  if (it != folders_.end()) {
    it->handle = std::move(shared);
  } else {
    folders_.push_back({std::move(folder), std::move(shared)});
  }
  return {};
}

bool LocalFileScope::admits(std::string_view decodedPath) const {
  return locate(decodedPath).has_value();
}

Result<ScopedPath> LocalFileScope::locate(std::string_view decodedPath) const {
  const auto outside = [&] {
    return fail(ErrorKind::Refused,
                std::string(decodedPath) + ": refused: outside every folder opened in Pixlore");
  };
  if (decodedPath.find('\0') != std::string_view::npos) return outside();
  std::lock_guard lock(mutex_);
  // The folder itself first: a granted folder may sit directly in another one.
  for (const Granted& granted : folders_) {
    if (decodedPath == granted.path) return ScopedPath{granted.handle, ""};
  }
  for (const Granted& granted : folders_) {
    // For the root the prefix is empty, so "/x" yields the name "x".
    const std::string_view prefix =
        granted.path == "/" ? std::string_view() : std::string_view(granted.path);
    // The length test needs a non-empty name: with "/pics" granted, "/pics/" is refused, and
    // "/picsX/a" fails the slash test.
    if (decodedPath.size() > prefix.size() + 1 && decodedPath.starts_with(prefix) &&
        decodedPath[prefix.size()] == '/') {
      // Only a file directly in the folder: one more component, not "." or "..".
      const std::string_view name = decodedPath.substr(prefix.size() + 1);
      if (name.find('/') == std::string_view::npos && name != "." && name != "..") {
        return ScopedPath{granted.handle, std::string(name)};
      }
    }
  }
  return outside();
}

}  // namespace pixlore
