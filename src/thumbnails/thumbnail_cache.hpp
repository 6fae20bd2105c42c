#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "thumbnails/thumbnailer.hpp"

namespace pixlore {

// Recent thumbnails in memory, within a fixed byte budget; the least recently used go first.
// Safe to use from several threads.
class ThumbnailCache {
 public:
  explicit ThumbnailCache(std::size_t budgetBytes) : budget_(budgetBytes) {}

  std::shared_ptr<const Thumbnail> find(const std::string& key);
  void store(const std::string& key, std::shared_ptr<const Thumbnail> thumbnail);
  std::size_t usedBytes() const;

 private:
  using Entry = std::pair<std::string, std::shared_ptr<const Thumbnail>>;
  static std::size_t weightOf(const Entry& entry);

  mutable std::mutex mutex_;
  std::size_t budget_;
  std::size_t used_ = 0;
  std::list<Entry> order_;  // most recent first
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

}  // namespace pixlore
