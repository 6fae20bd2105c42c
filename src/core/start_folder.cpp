/*
 * Turns the command line into a checked start folder. folderArgument picks the first argument that
 * is not an option. checkStartFolder makes that argument absolute against the working folder,
 * resolves it with realpath, and confirms it is a directory that opendir can open. startFolderFrom
 * combines the two into a StartFolder that carries either the path or a short reason built by
 * reasonFor from errno.
 */
#include "core/start_folder.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>


namespace pixlore {
namespace {

// Each phrase completes a sentence about the folder; codes not listed fall back to the strerror
// text.
std::string reasonFor(int error) {
  switch (error) {
    case ENOENT:
      return "it does not exist";
    case ENOTDIR:
      return "it is not a folder";
    case EACCES:
    case EPERM:
      return "it cannot be read (permission denied)";
    case ELOOP:
      return "it is a loop of symbolic links";
    default:
      return std::string("it cannot be read (") + std::strerror(error) + ")";
  }
}

}  // namespace

std::optional<std::string> folderArgument(std::span<char* const> args) {
  bool options = true;
  for (const char* arg : args) {
    // Null entries in the span are skipped.
    if (!arg) continue;
    const std::string_view text(arg);
    // Only the first "--" ends options; a later "--" is returned as the folder name.
    if (options && text == "--") {
      options = false;
    } else if (!options || !text.starts_with('-')) {
      return std::string(text);
    }
  }
  return std::nullopt;
}

Result<std::string> checkStartFolder(const std::string& given, const std::string& workingFolder) {
  if (given.empty()) return fail(ErrorKind::InvalidArgument, "the name is empty");
  // "photos" with working folder "/home/u" gives "/home/u/photos"; with "/" it gives "/photos",
  // with no doubled slash.
  const std::string absolute =
      given.front() == '/' ? given
                           : workingFolder + (workingFolder.ends_with('/') ? "" : "/") + given;
  // Resolved once here, so the page and the file services only ever see a plain absolute path.
  const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(absolute.c_str(), nullptr),
                                                             &std::free);
  // Every realpath failure is reported as NotFound; the errno still picks the phrase, for example
  // ENOENT gives "it does not exist".
  if (!resolved) return fail(ErrorKind::NotFound, reasonFor(errno));
  const std::string path(resolved.get());
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return fail(ErrorKind::Io, reasonFor(errno));
  if (!S_ISDIR(info.st_mode)) return fail(ErrorKind::InvalidArgument, reasonFor(ENOTDIR));
  // stat alone does not show that the folder can be listed, so it is opened once and closed at
  // once.
  DIR* listing = opendir(path.c_str());
  if (!listing) return fail(ErrorKind::Io, reasonFor(errno));
  closedir(listing);
  return path;
}

StartFolder startFolderFrom(std::span<char* const> args, const std::string& workingFolder) {
  StartFolder start;
  const std::optional<std::string> given = folderArgument(args);
  // With no folder argument, all three fields stay empty.
  if (!given) return start;
  start.given = *given;
  if (Result<std::string> path = checkStartFolder(*given, workingFolder)) {
    start.path = std::move(*path);
  } else {
    start.problem = path.error().message;
  }
  return start;
}

}  // namespace pixlore
