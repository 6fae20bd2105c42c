#pragma once

#include <optional>
#include <span>
#include <string>

#include "core/result.hpp"

namespace pixlore {

// The folder named on the command line ("pixlore FOLDER", the desktop entry's %f), checked once
// at start. The page asks for it when it starts and opens it as if the user had picked it.
struct StartFolder {
  std::string given;                // as typed, for the notice
  std::optional<std::string> path;  // the folder's absolute path, when it can be opened
  std::string problem;              // why not, otherwise ("does not exist", ...)
};

// The first argument that is not an option. Options start with "-" ("--automation" in test
// builds); "--" ends them, so a folder whose name starts with "-" can still be named.
std::optional<std::string> folderArgument(std::span<char* const> args);

// The folder's absolute path with links and "." / ".." resolved, when it is a folder that can be
// read and listed; relative paths are taken from `workingFolder`.
Result<std::string> checkStartFolder(const std::string& given, const std::string& workingFolder);

StartFolder startFolderFrom(std::span<char* const> args, const std::string& workingFolder);

}  // namespace pixlore
