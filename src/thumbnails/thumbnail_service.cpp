#include "thumbnails/thumbnail_service.hpp"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "core/host_services.hpp"
#include "core/local_files.hpp"
#include "thumbnails/thumbnail_request.hpp"

namespace pixlore {
namespace {

// A thumbnail belongs to one version of the file: a changed file gets a new key.
std::string cacheKey(const ThumbnailRequest& request, ThumbnailStage stage, const FileFacts& info) {
  return request.path + '\n' + std::to_string(request.size) + '\n' +
         std::to_string(static_cast<int>(stage)) + '\n' + std::to_string(info.size) + '\n' +
         std::to_string(info.modifiedSeconds) + '.' + std::to_string(info.modifiedNanoseconds);
}

bool sameVersion(const FileFacts& a, const FileFacts& b) {
  return a.sameFileAs(b) && a.size == b.size && a.modifiedSeconds == b.modifiedSeconds &&
         a.modifiedNanoseconds == b.modifiedNanoseconds;
}

}  // namespace

ThumbnailService::ThumbnailService(const LocalFileScope& scope, std::string pageOrigin,
                                   std::size_t cacheBytes, unsigned threads,
                                   std::optional<std::string> sharedRoot)
    : scope_(scope),
      pageOrigin_(std::move(pageOrigin)),
      cache_(cacheBytes),
      shared_(sharedRoot ? std::optional<SharedThumbnails>(std::move(*sharedRoot)) : std::nullopt),
      workers_(threads > 0 ? threads : std::max(1u, std::thread::hardware_concurrency())) {}

HttpResponse ThumbnailService::respond(const Thumbnail& thumbnail, const Handle& file,
                                       const std::string& path) const {
  HttpResponse response;
  // Neither decoded here nor handed to the web view to decode: the tile shows none.
  if (thumbnail.refused) return pageReadableAnswer(kRefusedStatus, pageOrigin_);
  if (thumbnail.servesFile()) {
    // The bytes of the file that was looked at, not of whatever has its name by now.
    response = file.valid() ? serveOpenedFile(file, path, pageOrigin_)
                            : pageReadableAnswer(404, pageOrigin_);
  } else {
    response = pageReadableAnswer(200, pageOrigin_);
    response.contentType = thumbnail.contentType;
    response.body = thumbnail.body;
  }
  if (response.status == 200 && thumbnail.photoWidth > 0 && thumbnail.photoHeight > 0) {
    response.headers.emplace_back(
        std::string(kPhotoSizeHeader),
        std::to_string(thumbnail.photoWidth) + "x" + std::to_string(thumbnail.photoHeight));
  }
  if (response.status == 200) {
    const bool embedded = !thumbnail.servesFile() && thumbnail.stage == ThumbnailStage::Embedded;
    response.headers.emplace_back(std::string(kStageHeader), embedded ? "1" : "2");
    response.headers.emplace_back("Access-Control-Expose-Headers",
                                  std::string(kPhotoSizeHeader) + ", " + std::string(kStageHeader));
  }
  return response;
}

int ThumbnailService::madeSize(int shownSize) const {
  return shared_ ? sharedThumbnailSize(shownSize).value_or(shownSize) : shownSize;
}

// A photo larger than the size asked for may have a thumbnail in the shared folders.
std::shared_ptr<const Thumbnail> ThumbnailService::fromShared(const Handle& file,
                                                              const std::string& path,
                                                              const PhotoVersion& version, int size,
                                                              int shownSize) const {
  if (!shared_ || !sharedThumbnailSize(size)) return nullptr;
  const std::optional<PhotoShape> photo = uprightPhotoSize(file, path);
  if (!photo || std::max(photo->width, photo->height) <= size) return nullptr;
  std::optional<Thumbnail> found =
      shared_->find(path, version, size, photo->width, photo->height, shownSize);
  if (!found) return nullptr;
  found->photoWidth = photo->width;
  found->photoHeight = photo->height;
  return std::make_shared<const Thumbnail>(std::move(*found));
}

void ThumbnailService::keepShared(const std::string& path, const PhotoVersion& version, int size,
                                  std::shared_ptr<const Thumbnail> made) {
  if (!shared_ || !sharedThumbnailSize(size) || made->servesFile() ||
      made->stage != ThumbnailStage::Decoded) {
    return;
  }
  // Written once no tile waits for a thumbnail; a failure only means it's made again next time.
  workers_.submitIdle(
      [this, path, version, size, made = std::move(made)] {
        (void)shared_->store(path, version, size, *made);
      },
      kSharedWritesWaiting);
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
  // Through the folder's handle: a link out of the folder is refused, and a pipe, device or
  // socket never reaches a worker.
  Result<FileFacts> info = [&]() -> Result<FileFacts> {
    Result<Handle> file = openScopedFile(scope_, request->path);
    if (!file) return std::unexpected(file.error());
    return factsOf(*file, request->path);
  }();
  if (!info) {
    const bool refused = info.error().kind == ErrorKind::Refused;
    return answer(pageReadableAnswer(refused ? 403 : 404, pageOrigin_));
  }
  const std::string decodedKey = cacheKey(*request, ThumbnailStage::Decoded, *info);
  // A decoded thumbnail is a better first answer than the embedded one.
  std::shared_ptr<const Thumbnail> cached = cache_.find(decodedKey);
  std::optional<std::string> embeddedKey;
  if (!cached && request->stage == ThumbnailStage::Embedded) {
    embeddedKey = cacheKey(*request, ThumbnailStage::Embedded, *info);
    cached = cache_.find(*embeddedKey);
  }
  if (cached && !cached->servesFile()) return answer(respond(*cached, Handle{}, request->path));

  // Decoding, and reading a whole file when that is the answer, happen on a worker.
  const ThumbnailStage lane = request->stage;
  workers_.submit(lane, [this, request = std::move(*request), cached = std::move(cached),
                         seen = *info, wanted = std::move(wanted),
                         answer = std::move(answer)]() mutable {
    if (wanted && !wanted()) return;
    // A failed allocation or any other exception ends this job alone.
    bool answered = false;
    const auto reply = [&](HttpResponse response) {
      answered = true;
      answer(std::move(response));
    };
    try {
      // Opened again here, as confined as above, rather than held while the job waits (a
      // grid can queue more jobs than a process may hold files open). From here on every
      // byte looked at, decoded or served comes from this one open file.
      const Result<Handle> file = openScopedFile(scope_, request.path);
      const Result<FileFacts> info = file ? factsOf(*file, request.path) : Result<FileFacts>();
      if (!file || !info) {
        const Error& error = file ? info.error() : file.error();
        return reply(pageReadableAnswer(error.kind == ErrorKind::Refused ? 403 : 404, pageOrigin_));
      }
      // Changed since it was looked up: what was found for it no longer holds.
      if (!sameVersion(*info, seen)) cached = nullptr;
      const std::string decodedKey = cacheKey(request, ThumbnailStage::Decoded, *info);
      const PhotoVersion version{info->modifiedSeconds, static_cast<std::int64_t>(info->size)};
      // Made at a shared folder's size, sent at the size the tile shows it at.
      const int size = madeSize(request.size);
      std::shared_ptr<const Thumbnail> made = cached;
      if (!made && (made = fromShared(*file, request.path, version, size, request.size))) {
        cache_.store(decodedKey, made);
      }
      if (!made) {
        auto full = std::make_shared<const Thumbnail>(
            makeThumbnail(*file, request.path, size, request.stage));
        const std::shared_ptr<const Thumbnail> shown =
            size > request.size
                ? std::make_shared<const Thumbnail>(fitThumbnail(*full, request.size))
                : full;
        const bool embedded = shown->stage == ThumbnailStage::Embedded;
        const bool asked = request.stage == ThumbnailStage::Embedded;
        cache_.store(
            embedded && asked ? cacheKey(request, ThumbnailStage::Embedded, *info) : decodedKey,
            shown);
        reply(respond(*shown, *file, request.path));
        return keepShared(request.path, version, size, std::move(full));
      }
      reply(respond(*made, *file, request.path));
    } catch (...) {
      if (!answered) answer(pageReadableAnswer(500, pageOrigin_));
    }
  });
}

BatchEntry ThumbnailService::batchEntry(std::string_view rawPath, std::string_view query) {
  // Checked exactly as the photo's own thumbnail URL would be.
  Result<ThumbnailRequest> request = parseThumbnailRequest(rawPath, query, scope_);
  if (!request) return {request.error().kind == ErrorKind::Refused ? 403 : 400, nullptr};
  const Result<Handle> file = openScopedFile(scope_, request->path);
  const Result<FileFacts> info = file ? factsOf(*file, request->path) : Result<FileFacts>();
  if (!file || !info) {
    const Error& error = file ? info.error() : file.error();
    return {error.kind == ErrorKind::Refused ? 403 : 404, nullptr};
  }
  const auto entry = [](std::shared_ptr<const Thumbnail> picture) -> BatchEntry {
    if (picture->refused) return {kRefusedStatus, nullptr};
    // The file itself is no picture at hand: the tile asks for it alone.
    if (picture->servesFile()) return {204, nullptr};
    return {200, std::move(picture)};
  };
  const std::string decodedKey = cacheKey(*request, ThumbnailStage::Decoded, *info);
  if (std::shared_ptr<const Thumbnail> cached = cache_.find(decodedKey)) return entry(cached);
  const std::string embeddedKey = cacheKey(*request, ThumbnailStage::Embedded, *info);
  if (std::shared_ptr<const Thumbnail> cached = cache_.find(embeddedKey)) return entry(cached);
  const PhotoVersion version{info->modifiedSeconds, static_cast<std::int64_t>(info->size)};
  if (std::shared_ptr<const Thumbnail> found =
          fromShared(*file, request->path, version, madeSize(request->size), request->size)) {
    cache_.store(decodedKey, found);
    return entry(found);
  }
  Result<Thumbnail> quick = quickThumbnail(*file, request->path);
  if (!quick) return {204, nullptr};
  auto picture = std::make_shared<const Thumbnail>(std::move(*quick));
  cache_.store(embeddedKey, picture);
  return entry(std::move(picture));
}

void ThumbnailService::answerBatch(std::string_view query, std::string_view body,
                                   std::optional<std::string_view> origin, Wanted wanted,
                                   Answer answer) {
  if (origin && *origin != pageOrigin_) return answer(pageReadableAnswer(403, pageOrigin_));
  const Result<std::vector<std::string_view>> lines = parseBatchBody(body);
  if (!lines) return answer(pageReadableAnswer(400, pageOrigin_));
  // Shared by the jobs that answer it: each takes the next photo not yet taken, and the one that
  // ends the last photo answers.
  struct Batch {
    std::vector<std::string> paths;
    std::string query;
    Wanted wanted;
    Answer answer;
    std::vector<BatchEntry> entries;
    std::atomic<std::size_t> next = 0;
    std::atomic<std::size_t> done = 0;
  };
  auto batch = std::make_shared<Batch>();
  batch->paths.assign(lines->begin(), lines->end());
  batch->query = std::string(query);
  batch->wanted = std::move(wanted);
  batch->answer = std::move(answer);
  batch->entries.resize(batch->paths.size());
  // On the embedded lane, ahead of every decode, and on as many workers as are free: the thread
  // kept for that lane is never busy with a decode.
  const std::size_t jobs = std::min<std::size_t>(batch->paths.size(), workers_.count());
  for (std::size_t job = 0; job < jobs; ++job) {
    workers_.submit(ThumbnailStage::Embedded, [this, batch] {
      if (batch->wanted && !batch->wanted()) return;
      const std::size_t count = batch->paths.size();
      for (std::size_t i = batch->next++; i < count; i = batch->next++) {
        try {
          batch->entries[i] = batchEntry(batch->paths[i], batch->query);
        } catch (...) {
          batch->entries[i] = {500, nullptr};
        }
        if (batch->done.fetch_add(1) + 1 < count) continue;
        HttpResponse response;
        try {
          response = pageReadableAnswer(200, pageOrigin_);
          response.contentType = "application/octet-stream";
          response.body = encodeBatchAnswer(batch->entries);
        } catch (...) {
          response = pageReadableAnswer(500, pageOrigin_);
        }
        batch->answer(std::move(response));
      }
    });
  }
}

}  // namespace pixlore
