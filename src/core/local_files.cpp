#include "core/local_files.hpp"

#include "core/content_type.hpp"
#include "core/host_services.hpp"
#include "core/image_header.hpp"
#include "core/path_text.hpp"

namespace pixlore {
namespace {

int statusOf(ErrorKind kind) {
  if (kind == ErrorKind::Refused) return 403;
  if (kind == ErrorKind::TooLarge) return 413;
  return 404;
}

HttpResponse bytesAnswer(Result<std::string> bytes, const std::string& path,
                         std::string_view pageOrigin) {
  if (!bytes) return pageReadableAnswer(statusOf(bytes.error().kind), pageOrigin);
  // Whatever its name, an image the web view would decode into more memory than it may take
  // is not handed over (the page shows no picture for it).
  if (declaredPixels(*bytes).value_or(0) > kMaxServedPixels) {
    return pageReadableAnswer(kOversizedImageStatus, pageOrigin);
  }
  HttpResponse response = pageReadableAnswer(200, pageOrigin);
  response.contentType = contentTypeFor(path);
  response.body = std::move(*bytes);
  return response;
}

}  // namespace

HttpResponse pageReadableAnswer(int status, std::string_view pageOrigin) {
  HttpResponse response;
  response.status = status;
  response.headers.emplace_back("Access-Control-Allow-Origin", std::string(pageOrigin));
  return response;
}

Result<std::string> admittedLocalPath(std::string_view rawPath, const LocalFileScope& scope) {
  // The path is one segment: "/" then the encoded absolute path.
  if (rawPath.starts_with('/')) rawPath.remove_prefix(1);
  std::optional<std::string> path = percentDecode(rawPath);
  if (!path || !checkFilePath(*path) || !scope.admits(*path)) {
    return fail(ErrorKind::Refused, "outside the local-file scope");
  }
  return std::move(*path);
}

HttpResponse serveLocalFile(std::string_view rawPath, const LocalFileScope& scope,
                            std::string_view pageOrigin, std::optional<std::string_view> origin) {
  if (origin && *origin != pageOrigin) return pageReadableAnswer(403, pageOrigin);
  const Result<std::string> path = admittedLocalPath(rawPath, scope);
  if (!path) return pageReadableAnswer(403, pageOrigin);

  // Read through the folder's handle: a link that leaves the folder is refused like a path.
  return bytesAnswer(readBytes(scope, *path), *path, pageOrigin);
}

HttpResponse serveOpenedFile(const Handle& file, const std::string& path,
                             std::string_view pageOrigin) {
  return bytesAnswer(readToEnd(file, path, kReadBytesLimit), path, pageOrigin);
}

}  // namespace pixlore
