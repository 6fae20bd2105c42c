#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_system.hpp"
#include "core/local_file_scope.hpp"
#include "core/result.hpp"

namespace pixlore {

struct FolderEntry {
  std::string path;  // folder + "/" + name
  std::string name;
};

// A folder's entries as names, each entry's path being `prefix` + its name.
struct FolderNames {
  std::string prefix;  // the folder and its separator
  std::vector<std::string> names;
};

// File services, confined to the scope: a granted folder or a file directly in one. Each
// refuses (ErrorKind::Refused) a path that is relative, holds a ".." component, lies outside
// the scope or goes through a symbolic link that leaves its folder or leads nowhere. Only
// regular files are read.
Result<std::vector<FolderEntry>> listFolder(const LocalFileScope& scope, const std::string& folder);
Result<FolderNames> listFolderNames(const LocalFileScope& scope, const std::string& folder);
// What one read may bring into memory; a larger file answers ErrorKind::TooLarge. Text is a tag
// file or a sidecar: 100,000 photos with five tags each make a tag file of 10.7 MB. Bytes are a
// photo (or a tag file being kept), held whole by the host and again by the page.
constexpr std::uint64_t kReadTextLimit = 64ull << 20;
constexpr std::uint64_t kReadBytesLimit = 512ull << 20;

// Strict UTF-8; a leading BOM is kept.
Result<std::string> readText(const LocalFileScope& scope, const std::string& path);
Result<std::string> readBytes(const LocalFileScope& scope, const std::string& path);
// Replaces the file atomically: on failure the old file stays whole.
Result<void> writeText(const LocalFileScope& scope, const std::string& path,
                       std::string_view contents);
// Replaces an existing target atomically; a copy onto itself leaves the file as it is.
Result<void> copyFileTo(const LocalFileScope& scope, const std::string& source,
                        const std::string& target);
// A regular file of the scope opened for reading.
Result<Handle> openScopedFile(const LocalFileScope& scope, const std::string& path);
// The image type of a file by its first bytes ("image/jpeg"), or Refused when its content is
// not an image this program shows.
Result<std::string> imageTypeOf(const LocalFileScope& scope, const std::string& path);

// Operating-system queries.
std::string osType();     // "Linux"
std::string platform();   // "linux"
std::string osVersion();  // kernel release
std::string arch();       // "x86_64", "aarch64", ...
std::string tempDir();

}  // namespace pixlore
