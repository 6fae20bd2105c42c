#include "thumbnails/thumbnail_workers.hpp"

#include <algorithm>

namespace pixlore {

ThumbnailWorkers::ThumbnailWorkers(unsigned threads) {
  for (unsigned i = 0; i < std::max(1u, threads); ++i) {
    threads_.emplace_back([this](std::stop_token stop) { run(stop); });
  }
}

ThumbnailWorkers::~ThumbnailWorkers() {
  for (std::jthread& thread : threads_) thread.request_stop();
  ready_.notify_all();
  threads_.clear();  // joins
}

void ThumbnailWorkers::submit(ThumbnailStage lane, std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    (lane == ThumbnailStage::Embedded ? embedded_ : decoded_).push_back(std::move(job));
  }
  ready_.notify_one();
}

void ThumbnailWorkers::run(std::stop_token stop) {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      const bool ready =
          ready_.wait(lock, stop, [this] { return !embedded_.empty() || !decoded_.empty(); });
      if (!ready || stop.stop_requested()) return;
      std::vector<std::function<void()>>& stack = embedded_.empty() ? decoded_ : embedded_;
      job = std::move(stack.back());
      stack.pop_back();
    }
    job();
  }
}

}  // namespace pixlore
