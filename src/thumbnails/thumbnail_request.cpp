/*
 * Turns a thumbnail URL's path and query into a request: the path is admitted through the
 * local-file scope, and size and stage are read from the query as plain decimal numbers.
 */
#include "thumbnails/thumbnail_request.hpp"

#include <charconv>

#include "core/local_files.hpp"

namespace pixlore {
namespace {

std::optional<int> numberParameter(std::string_view query, std::string_view name) {
  std::size_t start = 0;
  while (start <= query.size()) {
    // Splits on '&'; the first pair whose name matches exactly and is followed by '=' decides.
    // Example: "sizes=5&size=64" skips "sizes=5" and gives 64, while "size=64px" or "size=" gives
    // nothing. Values are not percent-decoded.
    const std::size_t end = std::min(query.find('&', start), query.size());
    const std::string_view pair = query.substr(start, end - start);
    if (pair.size() > name.size() && pair.starts_with(name) && pair[name.size()] == '=') {
      const std::string_view digits = pair.substr(name.size() + 1);
      int value = 0;
      const auto [rest, status] =
          std::from_chars(digits.data(), digits.data() + digits.size(), value);
      if (status != std::errc() || rest != digits.data() + digits.size()) return std::nullopt;
      return value;
    }
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace

Result<ThumbnailRequest> parseThumbnailRequest(std::string_view rawPath, std::string_view query,
                                               const LocalFileScope& scope) {
  Result<std::string> path = admittedLocalPath(rawPath, scope);
  if (!path) return std::unexpected(path.error());
  const std::optional<int> size = numberParameter(query, "size");
  // 1 through kMaxThumbnailSize pass; 0, a negative size or 4097 fail.
  if (!size || *size < 1 || *size > kMaxThumbnailSize) {
    return fail(ErrorKind::InvalidArgument, "thumbnail size missing or out of range");
  }
  const std::optional<int> stage = numberParameter(query, "stage");
  if (stage && *stage != 1 && *stage != 2) {
    return fail(ErrorKind::InvalidArgument, "thumbnail stage must be 1 or 2");
  }
  // No stage in the query means Decoded; 1 means Embedded and 2 Decoded.
  return ThumbnailRequest{std::move(*path), *size,
                          stage == 1 ? ThumbnailStage::Embedded : ThumbnailStage::Decoded};
}

std::string_view queryOf(std::string_view uri) {
  const std::size_t mark = uri.find('?');
  // Example: "/p?size=64#top" gives "size=64"; a URI without "?" gives empty text, in which no
  // size is found.
  if (mark == std::string_view::npos) return {};
  const std::string_view rest = uri.substr(mark + 1);
  return rest.substr(0, rest.find('#'));
}

}  // namespace pixlore
