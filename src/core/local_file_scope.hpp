#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_system.hpp"
#include "core/result.hpp"

namespace pixlore {

// A path the scope admits: a granted folder's handle and the name of the file beneath it.
struct ScopedPath {
  std::shared_ptr<const Handle> folder;
  std::string name;  // one component; empty for the granted folder itself
};

// The folders the user picked. A granted folder admits itself and the files directly in it.
// Each keeps an open handle taken when it is granted, and every file service reaches files
// only through it. Safe to use from several threads.
class LocalFileScope {
 public:
  Result<void> grantFolder(const std::string& absolutePath);
  // On the path's text alone.
  bool admits(std::string_view decodedPath) const;
  // Refused when the scope does not admit the path.
  Result<ScopedPath> locate(std::string_view decodedPath) const;

 private:
  struct Granted {
    std::string path;
    std::shared_ptr<const Handle> handle;
  };
  mutable std::mutex mutex_;
  std::vector<Granted> folders_;
};

}  // namespace pixlore
