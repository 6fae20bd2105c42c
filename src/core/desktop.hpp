#pragma once

#include <optional>
#include <string>

#include "core/result.hpp"

namespace pixlore {

// Desktop services of the platform layer. Called from worker threads; calls may block.
class Desktop {
 public:
  virtual ~Desktop() = default;
  // The chosen folder's absolute path, or null when the user cancelled.
  virtual Result<std::optional<std::string>> pickFolder(const std::string& startFolder) = 0;
  // Opens the file or folder with the default application for `contentType`.
  virtual Result<void> openWithDefaultApp(const std::string& path,
                                          const std::string& contentType) = 0;
  virtual std::string documentsFolder() = 0;
};

}  // namespace pixlore
