#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace pixlore {

// The folders the user picked. A granted folder admits itself and the files directly in it,
// judged on the path's text alone. Safe to use from several threads.
class LocalFileScope {
 public:
  void grantFolder(const std::string& absolutePath);
  bool admits(std::string_view decodedPath) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> folders_;
};

}  // namespace pixlore
