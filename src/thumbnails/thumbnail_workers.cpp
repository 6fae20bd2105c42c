/*
 * Runs thumbnail jobs on a pool of jthreads that share one mutex-guarded set of queues: an
 * embedded lane, a decoded lane and an idle list. submit and submitIdle push under the lock and
 * wake every waiting thread, and run pops in priority order: embedded, then decoded, then idle.
 */
#include "thumbnails/thumbnail_workers.hpp"

#include <algorithm>

namespace pixlore {

ThumbnailWorkers::ThumbnailWorkers(unsigned threads, Clock::duration groupGap)
    : groupGap_(groupGap) {
  threads_.emplace_back([this](std::stop_token stop) { run(stop, true); });
  // With `threads` 0 there is still one general thread, so the pool always has at least two
  // threads.
  for (unsigned i = 0; i < std::max(1u, threads); ++i) {
    threads_.emplace_back([this](std::stop_token stop) { run(stop, false); });
  }
}

ThumbnailWorkers::~ThumbnailWorkers() {
  for (std::jthread& thread : threads_) thread.request_stop();
  ready_.notify_all();
  // Clearing the vector joins each thread; the queued jobs that were never started go when the
  // vectors are destroyed.
  threads_.clear();  // joins
}

void ThumbnailWorkers::submit(ThumbnailStage lane, std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    (lane == ThumbnailStage::Embedded ? embedded_ : decoded_)
        .push_back({Clock::now(), std::move(job)});
  }
  ready_.notify_all();  // the embedded-only thread may be the one waiting
}

bool ThumbnailWorkers::submitIdle(std::function<void()> job, std::size_t limit) {
  {
    std::lock_guard lock(mutex_);
    if (idle_.size() >= limit) return false;
    idle_.push_back(std::move(job));
  }
  ready_.notify_all();
  return true;
}

std::function<void()> ThumbnailWorkers::take(std::vector<Queued>& lane) {
  // Precondition: `lane` is not empty, which run checks before calling. With an 8 ms gap and jobs
  // asked at 0, 3, 20 and 24 ms, the walk goes from 24 back to 20 (4 ms apart), stops at 3 (17 ms
  // apart), and takes the job asked at 20.
  auto first = lane.end() - 1;
  while (first != lane.begin() && first->asked - (first - 1)->asked <= groupGap_) --first;
  std::function<void()> job = std::move(first->job);
  lane.erase(first);
  return job;
}

void ThumbnailWorkers::run(std::stop_token stop, bool embeddedOnly) {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      const bool ready = ready_.wait(lock, stop, [this, embeddedOnly] {
        return !embedded_.empty() || (!embeddedOnly && (!decoded_.empty() || !idle_.empty()));
      });
      // Stop is checked again after a successful wait, so a queued job is not started once the
      // destructor has asked the threads to stop.
      if (!ready || stop.stop_requested()) return;
      if (!embedded_.empty()) {
        job = take(embedded_);
      } else if (!decoded_.empty()) {
        job = take(decoded_);
      } else {
        // Idle jobs are taken last-submitted first.
        job = std::move(idle_.back());
        idle_.pop_back();
      }
    }
    // A job answers its own failures; one that throws anyway must not end the program.
    try {
      job();
    } catch (...) {
    }
  }
}

}  // namespace pixlore
