/*
 * Maps a file path to a content type by the extension of its last component, through one fixed
 * table scanned in order, with a lowercase match.
 */
#include "core/content_type.hpp"

#include <array>
#include <string>
#include <utility>

namespace pixlore {

std::string_view contentTypeFor(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 24> kTypes{{
      {"html", "text/html; charset=utf-8"},
      {"htm", "text/html; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"json", "application/json"},
      {"map", "application/json"},
      {"txt", "text/plain; charset=utf-8"},
      {"wasm", "application/wasm"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"svg", "image/svg+xml"},
      {"webp", "image/webp"},
      {"avif", "image/avif"},
      {"bmp", "image/bmp"},
      {"ico", "image/x-icon"},
      {"tif", "image/tiff"},
      {"tiff", "image/tiff"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},
      {"otf", "font/otf"},
  }};
  const std::size_t slash = path.rfind('/');
  // Only the last path component counts, so a dot in a folder name is ignored.
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  // No dot gives octet-stream; "photo.tar.gz" is looked up as "gz", and "name." as an empty
  // extension, which no entry matches.
  if (dot == std::string_view::npos) return "application/octet-stream";
  std::string ext(name.substr(dot + 1));
  for (char& c : ext) {
    // ASCII letters only are lowered, by adding 32: "JPG" becomes "jpg" and maps to image/jpeg.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  for (const auto& [key, type] : kTypes) {
    if (key == ext) return type;
  }
  return "application/octet-stream";
}

}  // namespace pixlore
