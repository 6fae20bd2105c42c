#pragma once

#include <chrono>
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
// decode to end. Within each kind, jobs asked for close together (a screen's tiles ask in the
// same frame) make a group: the newest group goes first, since the tiles the user just scrolled
// to asked last, and a group's jobs go in the order asked, the screen's top left first.
class ThumbnailWorkers {
 public:
  using Clock = std::chrono::steady_clock;
  // Apart by more than this, two jobs belong to different groups: less than a frame.
  static constexpr Clock::duration kGroupGap = std::chrono::milliseconds(8);

  // `threads` take both kinds; one more takes only embedded thumbnails.
  explicit ThumbnailWorkers(unsigned threads, Clock::duration groupGap = kGroupGap);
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
  struct Queued {
    Clock::time_point asked;
    std::function<void()> job;
  };
  void run(std::stop_token stop, bool embeddedOnly);
  // The first job of the newest group, taken out.
  std::function<void()> take(std::vector<Queued>& lane);

  const Clock::duration groupGap_;
  std::mutex mutex_;
  std::condition_variable_any ready_;
  std::vector<Queued> embedded_;
  std::vector<Queued> decoded_;
  std::vector<std::function<void()>> idle_;
  std::vector<std::jthread> threads_;
};

}  // namespace pixlore
