#include "thumbnails/png_reduce.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>

namespace pixlore {

Result<ReducedPng> reducePng(const std::string& path, int longSide) {
  int width = 0;
  int height = 0;
  if (gdk_pixbuf_get_file_info(path.c_str(), &width, &height) == nullptr || width <= 0 ||
      height <= 0) {
    return fail(ErrorKind::Unsupported, path + ": not a readable image");
  }
  if (std::max(width, height) <= longSide) return ReducedPng{std::nullopt, width, height};
  g_autoptr(GError) error = nullptr;
  g_autoptr(GdkPixbuf) pixbuf =
      gdk_pixbuf_new_from_file_at_scale(path.c_str(), longSide, longSide, TRUE, &error);
  if (pixbuf == nullptr) return fail(ErrorKind::Unsupported, path + ": " + error->message);
  g_autofree gchar* buffer = nullptr;
  gsize size = 0;
  // Low compression: the answer is small and lives only in memory.
  if (!gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", &error, "compression", "1",
                                 nullptr)) {
    return fail(ErrorKind::Io, path + ": " + error->message);
  }
  return ReducedPng{std::string(buffer, size), width, height};
}

}  // namespace pixlore
