#include "thumbnails/thumbnail_service.hpp"

#include <sys/stat.h>

#include <memory>
#include <thread>

#include "core/local_files.hpp"
#include "thumbnails/thumbnail_request.hpp"

namespace pixlore {
namespace {

// A thumbnail belongs to one version of the file: a changed file gets a new key.
std::optional<std::string> cacheKey(const ThumbnailRequest& request, ThumbnailStage stage) {
  struct stat info {};
  if (::stat(request.path.c_str(), &info) != 0) return std::nullopt;
  return request.path + '\n' + std::to_string(request.size) + '\n' +
         std::to_string(static_cast<int>(stage)) + '\n' + std::to_string(info.st_size) + '\n' +
         std::to_string(info.st_mtim.tv_sec) + '.' + std::to_string(info.st_mtim.tv_nsec);
}

}  // namespace

ThumbnailService::ThumbnailService(const LocalFileScope& scope, std::string pageOrigin,
                                   std::size_t cacheBytes, unsigned threads)
    : scope_(scope),
      pageOrigin_(std::move(pageOrigin)),
      cache_(cacheBytes),
      workers_(threads > 0 ? threads : std::max(1u, std::thread::hardware_concurrency())) {}

HttpResponse ThumbnailService::respond(const Thumbnail& thumbnail, std::string_view rawPath) const {
  HttpResponse response;
  if (thumbnail.servesFile()) {
    response = serveLocalFile(rawPath, scope_, pageOrigin_);
  } else {
    response = pageReadableAnswer(200, pageOrigin_);
    response.contentType = thumbnail.contentType;
    response.headers.emplace_back("Content-Type", thumbnail.contentType);
    response.body = thumbnail.body;
  }
  if (response.status == 200 && thumbnail.photoWidth > 0 && thumbnail.photoHeight > 0) {
    response.headers.emplace_back(
        std::string(kPhotoSizeHeader),
        std::to_string(thumbnail.photoWidth) + "x" + std::to_string(thumbnail.photoHeight));
    response.headers.emplace_back("Access-Control-Expose-Headers", std::string(kPhotoSizeHeader));
  }
  return response;
}

void ThumbnailService::answer(std::string_view rawPath, std::string_view query,
                              std::optional<std::string_view> origin, Wanted wanted,
                              Answer answer) {
  if (origin && *origin != pageOrigin_) return answer(pageReadableAnswer(403, pageOrigin_));
  Result<ThumbnailRequest> request = parseThumbnailRequest(rawPath, query, scope_);
  if (!request) {
    const bool refused = request.error().kind == ErrorKind::Refused;
    return answer(pageReadableAnswer(refused ? 403 : 400, pageOrigin_));
  }
  const std::optional<std::string> decodedKey = cacheKey(*request, ThumbnailStage::Decoded);
  if (!decodedKey) return answer(pageReadableAnswer(404, pageOrigin_));
  // A decoded thumbnail is a better first answer than the embedded one.
  std::shared_ptr<const Thumbnail> cached = cache_.find(*decodedKey);
  std::optional<std::string> embeddedKey;
  if (!cached && request->stage == ThumbnailStage::Embedded) {
    embeddedKey = cacheKey(*request, ThumbnailStage::Embedded);
    if (embeddedKey) cached = cache_.find(*embeddedKey);
  }
  if (cached && !cached->servesFile()) return answer(respond(*cached, rawPath));

  // Decoding, and reading a whole file when that is the answer, happen on a worker.
  const ThumbnailStage lane = request->stage;
  workers_.submit(lane, [this, request = std::move(*request), raw = std::string(rawPath),
                         cached = std::move(cached), decodedKey = *decodedKey,
                         embeddedKey = std::move(embeddedKey), wanted = std::move(wanted),
                         answer = std::move(answer)] {
    if (wanted && !wanted()) return;
    std::shared_ptr<const Thumbnail> made = cached;
    if (!made) {
      made = std::make_shared<const Thumbnail>(
          makeThumbnail(request.path, request.size, request.stage));
      const bool embedded = made->stage == ThumbnailStage::Embedded;
      cache_.store(embedded && embeddedKey ? *embeddedKey : decodedKey, made);
    }
    answer(respond(*made, raw));
  });
}

}  // namespace pixlore
