#include "core/host_services.hpp"

namespace pixlore {

Result<std::vector<FolderEntry>> listFolder(const std::string& folder) {
  return fail(ErrorKind::Unsupported, folder + ": not built yet");
}
Result<std::string> readText(const std::string& path) {
  return fail(ErrorKind::Unsupported, path + ": not built yet");
}
Result<std::string> readBytes(const std::string& path) {
  return fail(ErrorKind::Unsupported, path + ": not built yet");
}
Result<void> writeText(const std::string& path, std::string_view) {
  return fail(ErrorKind::Unsupported, path + ": not built yet");
}
Result<void> copyFileTo(const std::string& source, const std::string&) {
  return fail(ErrorKind::Unsupported, source + ": not built yet");
}
std::string osType() { return "Linux"; }
std::string platform() { return "linux"; }
std::string osVersion() { return ""; }
std::string arch() { return ""; }
std::string tempDir() { return "/tmp"; }

}  // namespace pixlore
