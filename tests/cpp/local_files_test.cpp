/*
 * Tests `serveLocalFile`, `LocalFileScope` and `declaredPixels`. A raw request path is
 * percent-decoded once into an absolute path and checked against the granted folders, which admit
 * only the folder and files directly inside it. The file is then answered with a content type
 * chosen by extension, or refused with 422 when its image header declares too many pixels. The
 * fixture grants one folder among lookalike siblings and hands the requests to `serveLocalFile`.
 * Every response, refused or not, carries the allowed origin.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "core/image_header.hpp"
#include "core/local_files.hpp"
#include "temp_folder.hpp"

namespace pixlore {
namespace {

using testing::TempFolder;
using testing::writeFile;

// Both the origin every response must name in Access-Control-Allow-Origin and the only request
// origin that is answered.
constexpr std::string_view kOrigin = "pixlore://localhost";

// As the page makes it: every byte but unreserved ones percent-encoded, "/" included.
std::string encodeComponent(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    // Going through unsigned char keeps bytes above 0x7F non-negative for `std::isalnum` and for
    // the shift.
    const auto b = static_cast<unsigned char>(c);
    if (std::isalnum(b) || std::string_view("-_.!~*'()").find(c) != std::string_view::npos) {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

// Shared layout for the request tests; only `root/photos` is granted.
class LocalFiles : public ::testing::Test {
 protected:
  // The names probe prefix confusion ("photos-2", "photos-notes.jpg"), a subfolder, a file without
  // an extension, a name that is not UTF-8 and a file above the granted folder.
  void SetUp() override {
    writeFile(root / "photos/a.jpg", "jpeg bytes");
    writeFile(root / "photos/b.PNG", "png bytes");
    writeFile(root / "photos/notes", "no extension");
    writeFile(root / "photos/caf\xE9.jpg", "latin-1 name");
    writeFile(root / "photos/sub/c.jpg", "in a subfolder");
    writeFile(root / "photos-2/d.jpg", "in a sibling");
    writeFile(root / "secret.txt", "outside");
    writeFile(root / "photos-notes.jpg", "a sibling file");
    ASSERT_TRUE(scope.grantFolder(root / "photos"));
  }
  // "/" + the encoded absolute path: the URI path of an asset URL.
  std::string url(const std::string& path) const { return "/" + encodeComponent(path); }
  // Serves with the fixture's scope and no request origin.
  HttpResponse serve(const std::string& rawPath) const {
    return serveLocalFile(rawPath, scope, kOrigin);
  }

  TempFolder root;
  LocalFileScope scope;
};

TEST_F(LocalFiles, DecodingAndScopeCases) {
  // The granted folder, encoded with its leading "/" as "%2F", so that the cases can append
  // hand-written raw tails.
  const std::string photos = encodeComponent(root / "photos");
  // 403 means refused before any file is read (malformed escape, NUL, relative path, "." or "..",
  // trailing slash, or a path outside the folder or in a subfolder). 404 means admitted but not a
  // regular file. "%252e%252e" decodes once to the literal name "%2e%2e": as a file in the folder
  // it is missing (404), and as a folder on the path it is a subfolder (403).
  const struct {
    std::string name;
    std::string rawPath;
    int status;
  } cases[] = {
      {"file directly in the granted folder", url(root / "photos/a.jpg"), 200},
      {"the granted folder itself (admitted, not a file)", url(root / "photos"), 404},
      {"missing file in the granted folder", url(root / "photos/none.jpg"), 404},
      {"file in a subfolder", url(root / "photos/sub/c.jpg"), 403},
      {"sibling folder starting with the granted name", url(root / "photos-2/d.jpg"), 403},
      {"sibling file starting with the granted name", url(root / "photos-notes.jpg"), 403},
      {"outside the scope", url(root / "secret.txt"), 403},
      {"..", url(root / "photos/../secret.txt"), 403},
      {"%2e%2e", "/" + photos + "%2F%2e%2e%2Fsecret.txt", 403},
      {"..%2f", "/" + photos + "%2F..%2fsecret.txt", 403},
      {"%252e%252e is decoded once: a subfolder name", "/" + photos + "%2F%252e%252e%2Fsecret.txt",
       403},
      {"%252e%252e is decoded once: a file name", "/" + photos + "%2F%252e%252e", 404},
      {"%2f inside a segment reaches a subfolder", "/" + photos + "%2Fsub%2fc.jpg", 403},
      {"a literal slash is the same path", "/" + photos + "/a.jpg", 200},
      {"bare %", "/" + photos + "%2Fa%.jpg", 403},
      {"% at the end", "/" + photos + "%2Fa.jpg%", 403},
      {"malformed escape", "/" + photos + "%2Fa%zz.jpg", 403},
      {"%00", "/" + photos + "%2Fa.jpg%00.png", 403},
      {"relative path", "/a.jpg", 403},
      {"empty path", "/", 403},
      {"a name that is not UTF-8 names its bytes", "/" + photos + "%2Fcaf%E9.jpg", 200},
      {"...not the name with U+FFFD", "/" + photos + "%2Fcaf%EF%BF%BD.jpg", 404},
      {"...nor its UTF-8 character", "/" + photos + "%2Fcaf%C3%A9.jpg", 404},
      {"trailing slash", url(root / "photos/a.jpg/"), 403},
      {"dot component", url(root / "photos/./a.jpg"), 403},
  };
  // The origin header and the empty body on failure are checked for every status, not only for
  // 200.
  for (const auto& c : cases) {
    const HttpResponse response = serve(c.rawPath);
    EXPECT_EQ(response.status, c.status) << c.name << ": " << c.rawPath;
    EXPECT_EQ(response.header("Access-Control-Allow-Origin"), kOrigin) << c.name;
    if (response.status != 200) EXPECT_TRUE(response.body.empty()) << c.name;
  }
}

// The extension is matched without regard to case ("b.PNG" gives image/png), and a missing
// extension falls back to application/octet-stream. The type is checked both in the `contentType`
// field and in the header.
TEST_F(LocalFiles, AnswersBytesWithContentTypeByExtension) {
  const struct {
    std::string file;
    std::string_view type;
    std::string body;
  } cases[] = {
      {"a.jpg", "image/jpeg", "jpeg bytes"},
      {"b.PNG", "image/png", "png bytes"},
      {"notes", "application/octet-stream", "no extension"},
      {"caf\xE9.jpg", "image/jpeg", "latin-1 name"},
  };
  for (const auto& c : cases) {
    const HttpResponse response = serve(url(root / ("photos/" + c.file)));
    ASSERT_EQ(response.status, 200) << c.file;
    EXPECT_EQ(response.body, c.body);
    EXPECT_EQ(response.contentType, c.type);
    EXPECT_EQ(response.header("Content-Type"), c.type);
  }
}

// Headers alone, big-endian or little-endian as each format writes its size.
std::string pngHeader(std::uint32_t width, std::uint32_t height) {
  // The length 16 must be given because the literal holds NUL bytes. The string is the signature,
  // the IHDR length 13 and "IHDR", followed by width and height, each big-endian, and five more
  // IHDR bytes: 29 bytes in all, with no CRC.
  std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (const std::uint32_t v : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>(v >> shift);
  }
  return png + std::string("\x08\x02\0\0\0", 5);
}
// "GIF89a", then width and height as 16-bit little-endian values, so each must fit in 16 bits (at
// most 65535).
std::string gifHeader(unsigned width, unsigned height) {
  return std::string("GIF89a") + static_cast<char>(width & 0xFF) + static_cast<char>(width >> 8) +
         static_cast<char>(height & 0xFF) + static_cast<char>(height >> 8) + std::string(3, '\0');
}
// The literal is 13 bytes with embedded NULs. It holds a 4-byte segment whose data is "ab", which
// a reader must skip, then a frame header with length 0x11 and precision 8. Height comes before
// width, both big-endian.
std::string jpegHeader(unsigned width, unsigned height) {
  std::string jpeg(
      "\xFF\xD8\xFF\xE0\0\x04"
      "ab\xFF\xC2\0\x11\x08",
      13);
  for (const unsigned v : {height, width}) {
    jpeg += static_cast<char>(v >> 8);
    jpeg += static_cast<char>(v & 0xFF);
  }
  // Padding so that the header is complete.
  return jpeg + std::string(10, '\x01');
}

// Dimensions come from the bytes alone. The products are written in 64 bits: 65535 × 65535 =
// 4,294,836,225, the largest these formats can declare here. A PNG cut at 20 bytes ends inside its
// width, and a JPEG cut at 12 bytes ends before its frame size, so both give `nullopt`, as do text
// and empty input.
TEST(DeclaredPixels, ReadByContentWhateverTheName) {
  const struct {
    std::string bytes;
    std::optional<std::uint64_t> pixels;
  } cases[] = {
      {pngHeader(20000, 20000), 400'000'000},
      {pngHeader(640, 480), 307'200},
      {gifHeader(65535, 65535), 65535ull * 65535},
      {jpegHeader(65500, 65500), 65500ull * 65500},
      {jpegHeader(6000, 4000), 24'000'000},
      {pngHeader(640, 480).substr(0, 20), std::nullopt},
      {jpegHeader(6000, 4000).substr(0, 12), std::nullopt},
      {"plain text", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(declaredPixels(c.bytes), c.pixels) << c.bytes.size() << " bytes";
  }
}

// Refusal follows the content: a PNG named ".gif" is refused just as "huge.png" is. 10000 × 10000
// (100,000,000 pixels) and 6000 × 4000 pass, while 20000 × 20000 and larger are answered 422.
TEST_F(LocalFiles, AnImageTooLargeForTheWebViewIsNotHandedOver) {
  const struct {
    const char* name;
    std::string bytes;
    int status;
  } cases[] = {
      {"huge.png", pngHeader(20000, 20000), 422},  {"png-named.gif", pngHeader(20000, 20000), 422},
      {"huge.gif", gifHeader(30000, 30000), 422},  {"bomb.jpg", jpegHeader(65500, 65500), 422},
      {"camera.jpg", jpegHeader(6000, 4000), 200}, {"limit.png", pngHeader(10000, 10000), 200},
  };
  for (const auto& c : cases) {
    const std::string file = root / (std::string("photos/") + c.name);
    writeFile(file, c.bytes);
    const HttpResponse response = serve(url(file));
    EXPECT_EQ(response.status, c.status) << c.name;
    // The body is empty exactly when the image is refused.
    EXPECT_EQ(response.body.empty(), c.status != 200) << c.name;
  }
}

// A default-constructed scope admits nothing. The fourth argument is the request's origin: a
// foreign one is refused with 403, and `kOrigin` itself is served.
TEST_F(LocalFiles, ScopeStartsEmptyAndOtherOriginsAreRefused) {
  const LocalFileScope empty;
  EXPECT_EQ(serveLocalFile(url(root / "photos/a.jpg"), empty, kOrigin).status, 403);
  EXPECT_EQ(
      serveLocalFile(url(root / "photos/a.jpg"), scope, kOrigin, "https://evil.example").status,
      403);
  EXPECT_EQ(serveLocalFile(url(root / "photos/a.jpg"), scope, kOrigin, kOrigin).status, 200);
}

// A trailing slash on the grant is ignored. Relative and missing folders are not granted. `admits`
// takes the folder itself and its direct files, but not a spelling with a trailing slash, a name
// sharing its prefix, or anything deeper.
TEST(LocalFileScope, GrantedFolderSpelledWithTrailingSlashOrRoot) {
  TempFolder dir;
  const std::string photos = dir / "photos";
  writeFile(photos + "/a.jpg", "x");
  LocalFileScope scope;
  EXPECT_TRUE(scope.grantFolder(photos + "/"));
  EXPECT_FALSE(scope.grantFolder("relative/ignored"));
  EXPECT_FALSE(scope.grantFolder(dir / "missing"));
  EXPECT_TRUE(scope.admits(photos));
  EXPECT_TRUE(scope.admits(photos + "/a.jpg"));
  EXPECT_FALSE(scope.admits(photos + "/"));
  EXPECT_FALSE(scope.admits(photos + "2/a.jpg"));
  EXPECT_FALSE(scope.admits(photos + "2.jpg"));
  EXPECT_FALSE(scope.admits("relative/ignored/a.jpg"));
  EXPECT_FALSE(scope.admits(dir / "missing/a.jpg"));

  // Granting "/" still admits only direct children, so "/etc/passwd" lies in a subfolder and is
  // refused.
  LocalFileScope root;
  EXPECT_TRUE(root.grantFolder("/"));
  EXPECT_TRUE(root.admits("/a.jpg"));
  EXPECT_FALSE(root.admits("/etc/passwd"));
}

}  // namespace
}  // namespace pixlore
