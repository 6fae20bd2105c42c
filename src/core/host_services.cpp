/*
 * Gives the page's host calls access to local files only within a LocalFileScope. Each path's text
 * is checked first, then scope.locate turns it into a granted folder handle and a name beneath it,
 * and the confined calls of file_system do the rest. Reads go through openScopedFile and stop at
 * kReadBytesLimit or kReadTextLimit. Writes and copies replace their target atomically through
 * replaceFileBeneath. imageTypeOf tells image content by its first bytes, and the remaining
 * functions report facts of the system from uname and the standard library.
 */
#include "core/host_services.hpp"

#include <sys/utsname.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

#include "core/file_io.hpp"
#include "core/file_system.hpp"
#include "core/path_text.hpp"
#include "core/utf8.hpp"

namespace fs = std::filesystem;

namespace pixlore {
namespace {

// The scope's folder and name for a path, after the checks on its text.
Result<ScopedPath> locateFile(const LocalFileScope& scope, const std::string& path) {
  if (Result<void> ok = checkFilePath(path); !ok) return std::unexpected(ok.error());
  return scope.locate(path);
}

// A trailing slash is refused before locating. A path that locates to the folder itself (an empty
// name) fails as EISDIR, so replaceFileBeneath gets a file name.
Result<ScopedPath> locateWriteTarget(const LocalFileScope& scope, const std::string& path) {
  if (path.ends_with('/')) return fail(ErrorKind::InvalidArgument, path + ": not a file path");
  Result<ScopedPath> located = locateFile(scope, path);
  if (located && located->name.empty()) return std::unexpected(errnoError(path, EISDIR));
  return located;
}

// substr clips to the bytes there are, so a head shorter than the signature simply fails to match.
bool startsWith(std::string_view bytes, std::string_view signature) {
  return bytes.substr(0, signature.size()) == signature;
}

// The image types the grid shows, told by their first bytes.
std::optional<std::string> sniffImageType(std::string_view head) {
  if (startsWith(head, "\xFF\xD8\xFF")) return "image/jpeg";
  if (startsWith(head, "\x89PNG\r\n\x1A\n")) return "image/png";
  if (startsWith(head, "GIF87a") || startsWith(head, "GIF89a")) return "image/gif";
  // SVG is XML text: an optional BOM, an optional XML declaration and comments, then <svg.
  std::string_view text = head;
  if (startsWith(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  // Leading whitespace is skipped, and the first other character must be '<'.
  if (first == std::string_view::npos || text[first] != '<') return std::nullopt;
  const std::size_t svg = text.find("<svg");
  if (svg == std::string_view::npos) return std::nullopt;
  // Only a prolog may sit before "<svg": "<?xml version=\"1.0\"?><svg ...>" is accepted, while
  // "<html><svg" is not.
  const std::string_view before = text.substr(first, svg - first);
  if (!before.empty() && !startsWith(before, "<?xml") && !startsWith(before, "<!--") &&
      !startsWith(before, "<!DOCTYPE")) {
    return std::nullopt;
  }
  return "image/svg+xml";
}

}  // namespace

Result<Handle> openScopedFile(const LocalFileScope& scope, const std::string& path) {
  Result<ScopedPath> located = locateFile(scope, path);
  if (!located) return std::unexpected(located.error());
  // A path that names the scope's folder itself cannot be opened as a file.
  if (located->name.empty()) return std::unexpected(errnoError(path, EISDIR));
  return openFileBeneath(*located->folder, located->name, path);
}

Result<FolderNames> listFolderNames(const LocalFileScope& scope, const std::string& folder) {
  if (Result<void> ok = checkFilePath(folder); !ok) return std::unexpected(ok.error());
  // Trailing slashes are trimmed, but "/" stays as it is. For example, "/photos//" is located as
  // "/photos" and its entries get the prefix "/photos/". Errors still name the folder as given.
  std::string trimmed = folder;
  while (trimmed.size() > 1 && trimmed.ends_with('/')) trimmed.pop_back();
  Result<ScopedPath> located = scope.locate(trimmed);
  if (!located) return std::unexpected(located.error());
  Result<std::vector<std::string>> names = listNames(*located->folder, located->name, folder);
  if (!names) return std::unexpected(names.error());
  return FolderNames{trimmed == "/" ? trimmed : trimmed + "/", std::move(*names)};
}

Result<std::vector<FolderEntry>> listFolder(const LocalFileScope& scope,
                                            const std::string& folder) {
  Result<FolderNames> listed = listFolderNames(scope, folder);
  if (!listed) return std::unexpected(listed.error());
  std::vector<FolderEntry> entries;
  entries.reserve(listed->names.size());
  for (std::string& name : listed->names)
    entries.push_back({listed->prefix + name, std::move(name)});
  return entries;
}

namespace {

Result<std::string> readUpTo(const LocalFileScope& scope, const std::string& path,
                             std::uint64_t maxBytes) {
  Result<Handle> file = openScopedFile(scope, path);
  if (!file) return std::unexpected(file.error());
  return readToEnd(*file, path, maxBytes);
}

}  // namespace

Result<std::string> readBytes(const LocalFileScope& scope, const std::string& path) {
  return readUpTo(scope, path, kReadBytesLimit);
}

Result<std::string> readText(const LocalFileScope& scope, const std::string& path) {
  // The whole file is read under kReadTextLimit before its bytes are checked. Invalid UTF-8
  // anywhere fails the call with InvalidArgument.
  Result<std::string> bytes = readUpTo(scope, path, kReadTextLimit);
  if (bytes && !isValidUtf8(*bytes)) {
    return fail(ErrorKind::InvalidArgument, path + ": not valid UTF-8 text");
  }
  return bytes;
}

Result<void> writeText(const LocalFileScope& scope, const std::string& path,
                       std::string_view contents) {
  Result<ScopedPath> target = locateWriteTarget(scope, path);
  if (!target) return std::unexpected(target.error());
  // The whole content goes out in one write call; writeAll inside it loops until every byte is
  // written.
  return replaceFileBeneath(*target->folder, target->name, path,
                            [&](const FileWriter& write) { return write(contents); });
}

Result<void> copyFileTo(const LocalFileScope& scope, const std::string& source,
                        const std::string& target) {
  // The source is opened before the target is located. Its facts come from that open descriptor,
  // so the same-file check looks at the file actually read.
  Result<Handle> in = openScopedFile(scope, source);
  if (!in) return std::unexpected(in.error());
  Result<ScopedPath> out = locateWriteTarget(scope, target);
  if (!out) return std::unexpected(out.error());
  Result<FileFacts> facts = factsOf(*in, source);
  if (!facts) return std::unexpected(facts.error());

  // Replacing a file by itself would only risk it.
  return replaceFileBeneath(
      *out->folder, out->name, target,
      [&](const FileWriter& write) -> Result<void> {
        // Reads 1 MiB at a time by offset. A 2.5 MiB file stops after its short third chunk; an
        // exact 2 MiB file stops after an empty third read.
        constexpr std::size_t kChunk = 1 << 20;
        for (std::uint64_t offset = 0;; offset += kChunk) {
          Result<std::string> chunk = readAt(*in, offset, kChunk, source);
          if (!chunk) return std::unexpected(chunk.error());
          if (chunk->empty()) return {};
          if (Result<void> ok = write(*chunk); !ok) return ok;
          if (chunk->size() < kChunk) return {};
        }
      },
      *facts);
}

Result<std::string> imageTypeOf(const LocalFileScope& scope, const std::string& path) {
  Result<Handle> file = openScopedFile(scope, path);
  if (!file) return std::unexpected(file.error());
  // Only the first 1024 bytes are read, so an SVG's "<svg" must appear within them.
  Result<std::string> head = readAt(*file, 0, 1024, path);
  if (!head) return std::unexpected(head.error());
  std::optional<std::string> type = sniffImageType(*head);
  // Content that is not recognised is Refused, not InvalidArgument.
  if (!type) return fail(ErrorKind::Refused, path + ": refused: its content is not an image");
  return std::move(*type);
}

std::string osType() { return "Linux"; }

std::string platform() { return "linux"; }

std::string osVersion() {
  struct utsname name {};
  // An empty string when uname fails.
  return ::uname(&name) == 0 ? name.release : "";
}

std::string arch() {
  struct utsname name {};
  return ::uname(&name) == 0 ? name.machine : "";
}

std::string tempDir() {
  std::error_code error;
  const fs::path dir = fs::temp_directory_path(error);
  // Falls back to "/tmp" when no temporary folder can be determined.
  return error ? "/tmp" : dir.string();
}

}  // namespace pixlore
