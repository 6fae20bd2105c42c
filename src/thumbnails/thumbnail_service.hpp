#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/http.hpp"
#include "core/local_file_scope.hpp"
#include "thumbnails/shared_thumbnails.hpp"
#include "thumbnails/thumbnail_batch.hpp"
#include "thumbnails/thumbnail_cache.hpp"
#include "thumbnails/thumbnail_workers.hpp"

namespace pixlore {

constexpr std::size_t kThumbnailCacheBytes = 64 * 1024 * 1024;
// "<width>x<height>" of the photo once upright, where known.
constexpr std::string_view kPhotoSizeHeader = "X-Photo-Size";
// "1" for a camera's embedded picture, "2" for the decoded one (or the file itself): a first
// stage answered at full quality needs no second.
constexpr std::string_view kStageHeader = "X-Thumbnail-Stage";
// The answer for an image that is not what its name says or declares more pixels than may be
// decoded.
constexpr int kRefusedStatus = 422;
// Shared thumbnails waiting to be written; more are not kept (they'd only cost memory).
constexpr std::size_t kSharedWritesWaiting = 256;

// Answers thumbnail URLs: refusals and cached thumbnails at once, the rest on worker threads.
class ThumbnailService {
 public:
  using Answer = std::function<void(HttpResponse)>;
  using Wanted = std::function<bool()>;

  // With `sharedRoot` (see SharedThumbnails), decoded thumbnails are read from and written to
  // the desktop's thumbnail folders, and sizes are those folders' sizes.
  ThumbnailService(const LocalFileScope& scope, std::string pageOrigin,
                   std::size_t cacheBytes = kThumbnailCacheBytes, unsigned threads = 0,
                   std::optional<std::string> sharedRoot = std::nullopt);

  // `rawPath` and `query` as in parseThumbnailRequest; `origin` the request's Origin header.
  // `answer` runs once, on the calling thread or a worker thread, unless `wanted` (asked on the
  // worker just before the work starts) says the page no longer waits for it: then it's dropped.
  void answer(std::string_view rawPath, std::string_view query,
              std::optional<std::string_view> origin, Wanted wanted, Answer answer);

  // A batch (see thumbnail_batch.hpp): `query` gives the size as in a thumbnail URL, `body`
  // names the photos. Answered on a worker ahead of every decode, from what is at hand: the
  // memory cache, the shared folders, the camera's embedded pictures; never a decode.
  void answerBatch(std::string_view query, std::string_view body,
                   std::optional<std::string_view> origin, Wanted wanted, Answer answer);

  ThumbnailCache& cache() { return cache_; }

 private:
  // The size a thumbnail is made at: the shared folder's that covers the size it is shown at,
  // so one made once serves every tile up to it.
  int madeSize(int shownSize) const;
  BatchEntry batchEntry(std::string_view rawPath, std::string_view query);
  // `file` serves the file itself when that is the answer.
  HttpResponse respond(const Thumbnail& thumbnail, const Handle& file,
                       const std::string& path) const;
  std::shared_ptr<const Thumbnail> fromShared(const Handle& file, const std::string& path,
                                              const PhotoVersion& version, int size,
                                              int shownSize) const;
  void keepShared(const std::string& path, const PhotoVersion& version, int size,
                  std::shared_ptr<const Thumbnail> made);

  const LocalFileScope& scope_;
  std::string pageOrigin_;
  ThumbnailCache cache_;
  std::optional<SharedThumbnails> shared_;
  ThumbnailWorkers workers_;  // last: its threads stop before the rest goes
};

}  // namespace pixlore
