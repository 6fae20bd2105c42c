/*
 * Checks that a content type is chosen by the last extension of the final name in any case, with
 * application/octet-stream otherwise, and that every response sends its Content-Type ahead of its
 * other headers, with header lookups ignoring case.
 */
#include <gtest/gtest.h>

#include "core/content_type.hpp"
#include "core/http.hpp"

namespace pixlore {
namespace {

// archive.tar.gz shows only the last extension counts; a leading dot, a trailing dot or no dot all
// fall back to octet-stream.
TEST(ContentType, ByTheLastExtensionOfTheNameInAnyCase) {
  const struct {
    std::string_view path;
    std::string_view type;
  } cases[] = {
      {"index.html", "text/html; charset=utf-8"},
      {"assets/index.0123abcd.js", "text/javascript; charset=utf-8"},
      {"assets/app.css", "text/css; charset=utf-8"},
      {"assets/materialdesignicons.woff2", "font/woff2"},
      {"fonts/x.woff", "font/woff"},
      {"favicon.ico", "image/x-icon"},
      {"img/tiled/marker-icon.png", "image/png"},
      {"/photos/IMG_0001.JPG", "image/jpeg"},
      {"/photos/scan.Jpeg", "image/jpeg"},
      {"/photos/drawing.svg", "image/svg+xml"},
      {"/photos/archive.tar.gz", "application/octet-stream"},
      // The extension belongs to the name, never to a folder on the way to it.
      {"/photos/album.jpg/notes", "application/octet-stream"},
      {"/photos/.pixlore", "application/octet-stream"},
      {"/photos/trailing.", "application/octet-stream"},
      {"README", "application/octet-stream"},
      {"", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(contentTypeFor(c.path), c.type) << c.path;
}

TEST(HttpResponse, EveryAnswerGoesOutWithAContentType) {
  HttpResponse refused;
  refused.status = 403;
  // A response with no content type set still goes out as plain UTF-8 text.
  EXPECT_EQ(refused.sentHeaders(), (HttpHeaders{{"Content-Type", "text/plain; charset=utf-8"}}));

  HttpResponse font;
  font.contentType = contentTypeFor("assets/icons.woff2");
  font.headers = {{"Access-Control-Allow-Origin", "pixlore://localhost"}};
  // The content type comes first, before the headers the caller set.
  EXPECT_EQ(font.sentHeaders(),
            (HttpHeaders{{"Content-Type", "font/woff2"},
                         {"Access-Control-Allow-Origin", "pixlore://localhost"}}));
  EXPECT_EQ(font.header("content-type"), "font/woff2");
  EXPECT_EQ(font.header("ACCESS-CONTROL-ALLOW-ORIGIN"), "pixlore://localhost");
  // A header that is not present reads as an empty string.
  EXPECT_EQ(font.header("Content-Security-Policy"), "");
}

}  // namespace
}  // namespace pixlore
