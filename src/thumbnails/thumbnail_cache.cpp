/*
 * A least-recently-used cache: order_ keeps entries most recent first, index_ maps each key to its
 * list node, and used_ is the sum of weightOf over all entries, all guarded by mutex_.
 */
#include "thumbnails/thumbnail_cache.hpp"

namespace pixlore {

std::size_t ThumbnailCache::weightOf(const Entry& entry) {
  // The bookkeeping counts too, so a budget bounds memory even for answers that hold no body.
  constexpr std::size_t kOverhead = 128;
  return entry.first.size() + entry.second->body.size() + entry.second->contentType.size() +
         kOverhead;
}

std::shared_ptr<const Thumbnail> ThumbnailCache::find(const std::string& key) {
  std::lock_guard lock(mutex_);
  const auto found = index_.find(key);
  if (found == index_.end()) return nullptr;
  // splice moves the node without invalidating iterators, so index_ stays valid.
  order_.splice(order_.begin(), order_, found->second);
  return found->second->second;
}

void ThumbnailCache::store(const std::string& key, std::shared_ptr<const Thumbnail> thumbnail) {
  std::lock_guard lock(mutex_);
  // A replaced key's weight is taken off first so it isn't counted twice.
  if (const auto found = index_.find(key); found != index_.end()) {
    used_ -= weightOf(*found->second);
    order_.erase(found->second);
    index_.erase(found);
  }
  Entry entry{key, std::move(thumbnail)};
  const std::size_t weight = weightOf(entry);
  // Heavier than the whole budget: not stored, and any old entry for the key is already gone.
  if (weight > budget_) return;
  while (used_ + weight > budget_ && !order_.empty()) {
    used_ -= weightOf(order_.back());
    // Erased from index_ before pop_back, since the key it erases by lives in that node.
    index_.erase(order_.back().first);
    order_.pop_back();
  }
  order_.push_front(std::move(entry));
  index_.emplace(key, order_.begin());
  used_ += weight;
}

std::size_t ThumbnailCache::usedBytes() const {
  std::lock_guard lock(mutex_);
  return used_;
}

}  // namespace pixlore
