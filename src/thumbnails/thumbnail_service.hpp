#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/http.hpp"
#include "core/local_file_scope.hpp"
#include "thumbnails/thumbnail_cache.hpp"
#include "thumbnails/thumbnail_workers.hpp"

namespace pixlore {

constexpr std::size_t kThumbnailCacheBytes = 64 * 1024 * 1024;
// "<width>x<height>" of the photo once upright, where known.
constexpr std::string_view kPhotoSizeHeader = "X-Photo-Size";

// Answers thumbnail URLs: refusals and cached thumbnails at once, the rest on worker threads.
class ThumbnailService {
 public:
  using Answer = std::function<void(HttpResponse)>;
  using Wanted = std::function<bool()>;

  ThumbnailService(const LocalFileScope& scope, std::string pageOrigin,
                   std::size_t cacheBytes = kThumbnailCacheBytes, unsigned threads = 0);

  // `rawPath` and `query` as in parseThumbnailRequest; `origin` the request's Origin header.
  // `answer` runs once, on the calling thread or a worker thread, unless `wanted` (asked on the
  // worker just before the work starts) says the page no longer waits for it: then it's dropped.
  void answer(std::string_view rawPath, std::string_view query,
              std::optional<std::string_view> origin, Wanted wanted, Answer answer);

  ThumbnailCache& cache() { return cache_; }

 private:
  HttpResponse respond(const Thumbnail& thumbnail, std::string_view rawPath) const;

  const LocalFileScope& scope_;
  std::string pageOrigin_;
  ThumbnailCache cache_;
  ThumbnailWorkers workers_;  // last: its threads stop before the rest goes
};

}  // namespace pixlore
