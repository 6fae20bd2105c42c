#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "thumbnails/thumbnailer.hpp"

namespace pixlore {

// Worker threads for thumbnails. Embedded thumbnails (cheap, what a tile shows first) go before
// decodes, and one more thread takes only those, so a tile's first picture never waits for a
// decode to end; within each kind the newest job goes first, since the tiles the user just
// scrolled to asked last.
class ThumbnailWorkers {
 public:
  // `threads` take both kinds; one more takes only embedded thumbnails.
  explicit ThumbnailWorkers(unsigned threads);
  ~ThumbnailWorkers();  // drops the jobs not started, waits for the running ones
  ThumbnailWorkers(const ThumbnailWorkers&) = delete;
  ThumbnailWorkers& operator=(const ThumbnailWorkers&) = delete;

  void submit(ThumbnailStage lane, std::function<void()> job);
  // The threads, the embedded lane's own included.
  std::size_t count() const { return threads_.size(); }
  // Work nobody waits for (writing the shared thumbnails): taken only when no thumbnail is
  // asked for. Returns false, dropping the job, when `limit` such jobs already wait.
  bool submitIdle(std::function<void()> job, std::size_t limit);

 private:
  void run(std::stop_token stop, bool embeddedOnly);

  std::mutex mutex_;
  std::condition_variable_any ready_;
  std::vector<std::function<void()>> embedded_;
  std::vector<std::function<void()>> decoded_;
  std::vector<std::function<void()>> idle_;
  std::vector<std::jthread> threads_;
};

}  // namespace pixlore
