/*
 * Splits a batch request's body into URL paths and builds the batch answer: one header line per
 * entry, an empty line, then the pictures' bytes in the same order, so a reader can slice them by
 * the byte counts.
 */
#include "thumbnails/thumbnail_batch.hpp"

namespace pixlore {

Result<std::vector<std::string_view>> parseBatchBody(std::string_view body) {
  // Only one trailing newline is dropped: in "/a\n\n" the empty last line then fails the "/"
  // check.
  if (body.ends_with('\n')) body.remove_suffix(1);
  if (body.empty()) return fail(ErrorKind::InvalidArgument, "thumbnail batch without photos");
  std::vector<std::string_view> paths;
  std::size_t start = 0;
  // start <= size lets a last line with no newline be read; the views point into body, which must
  // outlive them.
  while (start <= body.size()) {
    const std::size_t end = std::min(body.find('\n', start), body.size());
    const std::string_view line = body.substr(start, end - start);
    if (!line.starts_with('/')) {
      return fail(ErrorKind::InvalidArgument, "thumbnail batch line is not a URL path");
    }
    // Checked before adding, so exactly kMaxBatchPhotos lines pass and one more fails.
    if (paths.size() == kMaxBatchPhotos) {
      return fail(ErrorKind::InvalidArgument, "thumbnail batch with too many photos");
    }
    paths.push_back(line);
    start = end + 1;
  }
  return paths;
}

std::string encodeBatchAnswer(const std::vector<BatchEntry>& entries) {
  std::string head;
  std::size_t bodies = 0;
  for (const BatchEntry& entry : entries) {
    // A 200 without a picture gets the same placeholder line as other statuses, and contributes no
    // bytes below.
    const Thumbnail* picture = entry.status == 200 ? entry.picture.get() : nullptr;
    head += std::to_string(entry.status);
    if (picture == nullptr) {
      head += " - 0x0 - 0\n";
      continue;
    }
    head += ' ';
    head += std::to_string(static_cast<int>(picture->stage));
    head += ' ';
    head += std::to_string(picture->photoWidth) + 'x' + std::to_string(picture->photoHeight);
    head += ' ';
    head += picture->contentType.empty() ? std::string("-") : picture->contentType;
    head += ' ';
    head += std::to_string(picture->body.size());
    head += '\n';
    bodies += picture->body.size();
  }
  head += '\n';
  head.reserve(head.size() + bodies);
  for (const BatchEntry& entry : entries) {
    if (entry.status == 200 && entry.picture) head += entry.picture->body;
  }
  return head;
}

}  // namespace pixlore
