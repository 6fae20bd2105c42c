/*
 * Tests the thumbnail pipeline from file bytes to HTTP answers. Helpers build JPEGs of four
 * coloured quarters, optionally with a libexif-made APP1 segment carrying an orientation and an
 * embedded thumbnail. Results are checked by sampling quarter centres within a tolerance. The
 * cases cover cutting the embedded thumbnail out with few reads, choosing a decode scale, turning
 * both stages upright, falling back to serving the file itself, parsing and scope-checking
 * requests, single and batch service answers, the workers' ordering, and the cache's budget.
 * Service calls are awaited through promises because answers may come from worker threads.
 */
#include <gtest/gtest.h>
#include <libexif/exif-data.h>
#include <stdlib.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>

#include "core/local_file_scope.hpp"
#include "opened_file.hpp"
#include "thumbnail_requests.hpp"
#include "thumbnails/exif_facts.hpp"
#include "thumbnails/jpeg_codec.hpp"
#include "thumbnails/jpeg_layout.hpp"
#include "thumbnails/thumbnail_batch.hpp"
#include "thumbnails/thumbnail_cache.hpp"
#include "thumbnails/thumbnail_request.hpp"
#include "thumbnails/thumbnail_service.hpp"
#include "thumbnails/thumbnail_workers.hpp"
#include "thumbnails/thumbnailer.hpp"

namespace pixlore {
namespace {

namespace fs = std::filesystem;
using testing::ask;
using testing::askBatch;
using testing::BatchRead;
using testing::encodedPath;
using testing::kOrigin;
using testing::thumbnailAt;

using Rgb = std::array<int, 3>;
// Each pair of these colours differs by at least 180 in some channel, far beyond near()'s
// tolerance of 40, so JPEG loss cannot make one colour pass for another.
constexpr Rgb kRed{230, 20, 20};
constexpr Rgb kGreen{20, 200, 20};
constexpr Rgb kBlue{20, 20, 230};
constexpr Rgb kWhite{250, 250, 250};

// Four coloured quarters: top-left, top-right, bottom-left, bottom-right.
Pixels quarters(int width, int height, const std::array<Rgb, 4>& colours) {
  // rgb holds three bytes a pixel, row by row, so its size is width * height * 3.
  Pixels image{width, height, std::vector<unsigned char>(width * height * 3)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Top rows give 0 and bottom rows 2, plus 1 on the right half; in a 640x320 image the pixel
      // (400, 100) picks index 1, the top-right colour.
      const Rgb& c = colours[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)];
      for (int i = 0; i < 3; ++i) image.rgb[(y * width + x) * 3 + i] = c[i];
    }
  }
  return image;
}

Rgb pixelAt(const Pixels& image, int x, int y) {
  // Pixel (x, y) starts at byte (y * width + x) * 3; for (10, 2) in a 160-wide image that is (2 *
  // 160 + 10) * 3 = 990.
  const unsigned char* p = &image.rgb[(y * image.width + x) * 3];
  return {p[0], p[1], p[2]};
}

bool near(const Rgb& a, const Rgb& b) {
  for (int i = 0; i < 3; ++i) {
    // A channel may drift by up to 40, which absorbs JPEG loss and scaling blur at the sampled
    // points.
    if (std::abs(a[i] - b[i]) > 40) return false;
  }
  return true;
}

// Quality 95 keeps the quarters' colours close enough for near() after a further decode and
// re-encode.
std::string jpegOf(const Pixels& image) { return encodeJpeg(image, 95).value(); }

struct ExifSpec {
  int orientation = 0;  // 0: no orientation entry
  std::string thumbnail;
};

// An APP1 payload made by libexif, in Intel byte order.
std::string exifPayload(const ExifSpec& spec) {
  ExifData* data = exif_data_new();
  exif_data_set_byte_order(data, EXIF_BYTE_ORDER_INTEL);
  // With this option off, libexif does not add or correct entries on its own when saving, so the
  // payload carries only what the spec asks for.
  exif_data_unset_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
  if (spec.orientation != 0) {
    ExifEntry* entry = exif_entry_new();
    exif_content_add_entry(data->ifd[EXIF_IFD_0], entry);
    exif_entry_initialize(entry, EXIF_TAG_ORIENTATION);
    // The value is written in Intel order to match the byte order set on the data above.
    exif_set_short(entry->data, EXIF_BYTE_ORDER_INTEL, static_cast<ExifShort>(spec.orientation));
    // The IFD now holds its own reference to the entry, so this one is dropped.
    exif_entry_unref(entry);
  }
  if (!spec.thumbnail.empty()) {
    // libexif saves data->data as the embedded thumbnail; the buffer comes from malloc because
    // exif_data_unref releases it with the rest of the data.
    data->size = static_cast<unsigned int>(spec.thumbnail.size());
    data->data = static_cast<unsigned char*>(malloc(data->size));
    std::memcpy(data->data, spec.thumbnail.data(), data->size);
  }
  unsigned char* bytes = nullptr;
  unsigned int size = 0;
  // The saved bytes come back in a freshly allocated buffer that the caller releases, hence the
  // free() once they are copied.
  exif_data_save_data(data, &bytes, &size);
  std::string payload(reinterpret_cast<char*>(bytes), size);
  free(bytes);
  exif_data_unref(data);
  return payload;
}

// The JPEG with an APP1 segment holding `payload` right after its start marker.
std::string withApp1(const std::string& jpeg, const std::string& payload) {
  // The length counts its own two bytes but not the marker: a 1000-byte payload gives 1002,
  // written high byte first as 0x03 then 0xEA.
  const std::size_t length = payload.size() + 2;
  std::string segment = "\xFF\xE1";
  segment += static_cast<char>(length >> 8);
  segment += static_cast<char>(length & 0xFF);
  // The first two bytes are the JPEG start marker, so APP1 becomes the first segment after it.
  return jpeg.substr(0, 2) + segment + payload + jpeg.substr(2);
}

// Overwrites the value of an IFD entry with tag `tag` (type LONG, count 1), Intel order.
void patchLongEntry(std::string& payload, std::uint16_t tag, std::uint32_t value) {
  // The bytes of such an entry in Intel order: tag low byte then high byte, type 4 (LONG) in two
  // bytes, count 1 in four bytes; the four value bytes follow at offset 8.
  const char entry[] = {
      static_cast<char>(tag & 0xFF), static_cast<char>(tag >> 8), 4, 0, 1, 0, 0, 0};
  // The first match in the payload is taken as the entry; a missing match fails the test and
  // returns from this helper only.
  const std::size_t at = payload.find(std::string(entry, sizeof entry));
  ASSERT_NE(at, std::string::npos);
  // Little-endian write: 0x7FFFFFF0 becomes the bytes F0 FF FF 7F.
  for (int i = 0; i < 4; ++i) payload[at + 8 + i] = static_cast<char>(value >> (8 * i));
}

// A decode at full scale shows exactly what a stage produced, with nothing scaled away.
Pixels decoded(const std::string& jpeg) { return decodeJpeg(jpeg, JpegScale{1, 1}).value(); }

// A temporary folder whose write() returns the full path of the file it wrote.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "pixlore-thumbs-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() { fs::remove_all(path_); }
  std::string write(const std::string& name, const std::string& bytes) const {
    const std::string file = (path_ / name).string();
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
  std::string path() const { return path_.string(); }

 private:
  fs::path path_;
};

// Counts what a header walk reads from a large file.
class CountingSource final : public ByteSource {
 public:
  explicit CountingSource(ByteSource& inner) : inner_(inner) {}
  std::string read(std::uint64_t offset, std::size_t count) override {
    std::string bytes = inner_.read(offset, count);
    total += bytes.size();
    return bytes;
  }
  std::size_t total = 0;

 private:
  // Held by reference: the wrapped source must outlive this one.
  ByteSource& inner_;
};

// A 1600x1200 noise photo compresses poorly, so the file exceeds a megabyte; the embedded
// thumbnail must come back byte for byte while fewer than 70,000 bytes are read, and the decoded
// stage from disk must be a reduced picture of its own.
TEST(EmbeddedThumbnail, IsCutOutOfTheFileWithoutReadingThePhoto) {
  // A noisy photo large enough that reading it whole would show.
  Pixels photo{1600, 1200, std::vector<unsigned char>(1600 * 1200 * 3)};
  // A fixed seed makes the noise, and so the file size, the same on every run.
  std::srand(7);
  for (unsigned char& byte : photo.rgb) byte = static_cast<unsigned char>(std::rand());
  const std::string thumbnail = jpegOf(quarters(160, 120, {kRed, kGreen, kBlue, kWhite}));
  const std::string file = withApp1(jpegOf(photo), exifPayload({1, thumbnail}));
  ASSERT_GT(file.size(), 1'000'000u);

  MemorySource memory(file);
  CountingSource counting(memory);
  const Result<Thumbnail> found = embeddedThumbnail(counting);
  ASSERT_TRUE(found) << found.error().message;
  EXPECT_EQ(found->body, thumbnail);
  EXPECT_EQ(found->contentType, "image/jpeg");
  EXPECT_EQ(found->stage, ThumbnailStage::Embedded);
  EXPECT_LT(counting.total, 70'000u);

  TempFolder folder;
  const std::string path = folder.write("camera.jpg", file);
  const Thumbnail first = thumbnailAt(path, 256, ThumbnailStage::Embedded);
  EXPECT_EQ(first.body, thumbnail);
  const Thumbnail second = thumbnailAt(path, 256, ThumbnailStage::Decoded);
  ASSERT_FALSE(second.servesFile());
  const Pixels reduced = decoded(second.body);
  EXPECT_EQ(reduced.width, 256);
  // Width 256 keeps the photo's 4:3: 256 * 1200 / 1600 = 192.
  EXPECT_EQ(reduced.height, 192);
}

// The 640x320 photo is 2:1; the 160x120 thumbnail has black rows 0-19 and 100-119 around a 160x80
// picture, which is what must come back.
TEST(EmbeddedThumbnail, WithBandsIsCutToThePhotosProportions) {
  // A 4:3 thumbnail with black bands above and below a 2:1 picture.
  Pixels banded = quarters(160, 120, {kRed, kGreen, kBlue, kWhite});
  for (int y = 0; y < 120; ++y) {
    for (int x = 0; x < 160; ++x) {
      if (y < 20 || y >= 100) std::memset(&banded.rgb[(y * 160 + x) * 3], 0, 3);
    }
  }
  const std::string file = withApp1(jpegOf(quarters(640, 320, {kRed, kGreen, kBlue, kWhite})),
                                    exifPayload({1, jpegOf(banded)}));
  MemorySource source(file);
  const Pixels cut = decoded(embeddedThumbnail(source).value().body);
  EXPECT_EQ(cut.width, 160);
  EXPECT_EQ(cut.height, 80);
  // Both samples sit two or three rows inside the cut's top and bottom edges; finding colour there
  // rather than black shows the bands were removed.
  EXPECT_TRUE(near(pixelAt(cut, 40, 2), kRed));
  EXPECT_TRUE(near(pixelAt(cut, 120, 77), kWhite));
}

// The expected scale is the smallest n/8 for which the longer side still reaches the tile, else
// 1/1: for 6000 and tile 750, 1/8 gives exactly 750; for 751, 1/4 gives 1500; 2040/8 = 255 falls
// short of 256, so 1/4; 200x100 cannot reach 256 and stays 1/1.
TEST(JpegScale, IsTheSmallestThatStillCoversTheTile) {
  struct Case {
    int width, height, tile;
    JpegScale expected;
  };
  const Case cases[] = {
      {6000, 4000, 256, {1, 8}},  {4000, 6000, 256, {1, 8}},  {6000, 4000, 750, {1, 8}},
      {6000, 4000, 751, {1, 4}},  {6000, 4000, 1024, {1, 4}}, {6000, 4000, 2000, {3, 8}},
      {6000, 4000, 4000, {3, 4}}, {2048, 1536, 256, {1, 8}},  {2040, 1530, 256, {1, 4}},
      {256, 256, 256, {1, 1}},    {200, 100, 256, {1, 1}},    {6000, 4000, 6000, {1, 1}},
  };
  for (const Case& c : cases) {
    const JpegScale scale = chooseJpegScale(c.width, c.height, c.tile);
    EXPECT_EQ(scale, c.expected) << c.width << "x" << c.height << " for " << c.tile << ": got "
                                 << scale.num << "/" << scale.denom;
  }
}

// How a camera stores a picture whose upright corners are red, green, blue, white, for each
// EXIF orientation (the stored image's top-left, top-right, bottom-left, bottom-right).
struct OrientationCase {
  int orientation;
  std::array<Rgb, 4> stored;
};
// Orientations 5 to 8 store the picture sideways: for 6, the stored bottom-left (red) ends up
// top-left after a quarter turn clockwise, and the stored top-left (green) ends up top-right.
const OrientationCase kOrientations[] = {
    {1, {kRed, kGreen, kBlue, kWhite}}, {2, {kGreen, kRed, kWhite, kBlue}},
    {3, {kWhite, kBlue, kGreen, kRed}}, {4, {kBlue, kWhite, kRed, kGreen}},
    {5, {kRed, kBlue, kGreen, kWhite}}, {6, {kGreen, kWhite, kRed, kBlue}},
    {7, {kWhite, kGreen, kBlue, kRed}}, {8, {kBlue, kRed, kWhite, kGreen}},
};

// The upright picture is twice as wide as high.
void expectUpright(const Pixels& image, int orientation, const char* what) {
  // The trace names the stage and orientation, so a failure inside says which case it came from.
  SCOPED_TRACE(std::string(what) + ", orientation " + std::to_string(orientation));
  ASSERT_EQ(image.width, image.height * 2);
  const int w = image.width;
  const int h = image.height;
  // Samples at quarter centres, far from the edges where scaling and JPEG blur mix colours.
  EXPECT_TRUE(near(pixelAt(image, w / 4, h / 4), kRed));
  EXPECT_TRUE(near(pixelAt(image, 3 * w / 4, h / 4), kGreen));
  EXPECT_TRUE(near(pixelAt(image, w / 4, 3 * h / 4), kBlue));
  EXPECT_TRUE(near(pixelAt(image, 3 * w / 4, 3 * h / 4), kWhite));
}

// For each orientation both the thumbnail and the photo are stored as a camera would, sideways
// ones with width and height swapped; the embedded stage and a 64-wide reduction must both come
// out 2:1 with red top-left, and both report the upright 640x320 photo size.
TEST(Orientation, TurnsBothStagesUpright) {
  for (const OrientationCase& c : kOrientations) {
    const bool sideways = c.orientation >= 5;
    // Thumbnails of whole blocks take the lossless path, others are turned as pixels.
    for (const int thumbWidth : {32, 40}) {
      const int thumbHeight = thumbWidth / 2;
      const Pixels thumb = sideways ? quarters(thumbHeight, thumbWidth, c.stored)
                                    : quarters(thumbWidth, thumbHeight, c.stored);
      const Pixels photo = sideways ? quarters(320, 640, c.stored) : quarters(640, 320, c.stored);
      const std::string file = withApp1(jpegOf(photo), exifPayload({c.orientation, jpegOf(thumb)}));

      MemorySource source(file);
      const Result<Thumbnail> embedded = embeddedThumbnail(source);
      ASSERT_TRUE(embedded) << embedded.error().message;
      expectUpright(decoded(embedded->body), c.orientation, "embedded");
      EXPECT_EQ(embedded->photoWidth, 640);
      EXPECT_EQ(embedded->photoHeight, 320);

      // The reduction works on the whole file's bytes, asked for width 64.
      const Result<Thumbnail> reduced = reducedJpeg(file, 64);
      ASSERT_TRUE(reduced) << reduced.error().message;
      const Pixels picture = decoded(reduced->body);
      EXPECT_EQ(picture.width, 64);
      expectUpright(picture, c.orientation, "decoded");
      EXPECT_EQ(reduced->photoWidth, 640);
      EXPECT_EQ(reduced->photoHeight, 320);
    }
  }
}

// Every file goes through both stages: those that cannot be reduced but begin as their kind (a
// truncated JPEG, headers only, a JPEG smaller than the 64 asked for, a GIF, an SVG) are served as
// they are, while bytes that do not match their extension, including an empty file, are refused
// outright.
TEST(Fallback, FilesThatCantBeReducedServeThemselvesUnlessTheyAreNotWhatTheySay) {
  const std::string photo =
      withApp1(jpegOf(quarters(640, 320, {kRed, kGreen, kBlue, kWhite})), exifPayload({6, ""}));
  struct Case {
    const char* name;
    std::string bytes;
    bool refused;  // no header of its kind: neither decoded nor handed to the web view
  };
  const Case cases[] = {
      {"truncated.jpg", photo.substr(0, photo.size() / 2), false},
      {"headers-only.jpg", photo.substr(0, 400), false},
      {"text.jpg", "not really a JPEG", true},
      {"empty.jpeg", "", true},
      {"text.png", "not really a PNG", true},
      {"small.jpg", jpegOf(quarters(48, 32, {kRed, kGreen, kBlue, kWhite})), false},
      {"anim.gif", "GIF89a", false},
      {"drawing.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>", false},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    const std::string path = folder.write(c.name, c.bytes);
    for (const ThumbnailStage stage : {ThumbnailStage::Embedded, ThumbnailStage::Decoded}) {
      const Thumbnail answer = thumbnailAt(path, 64, stage);
      EXPECT_EQ(answer.servesFile(), !c.refused) << c.name;
      EXPECT_EQ(answer.refused, c.refused) << c.name;
    }
  }
  // Not opened: the local-file service answers.
  EXPECT_TRUE(makeThumbnail(Handle{}, folder.path() + "/missing.jpg", 64, ThumbnailStage::Decoded)
                  .servesFile());
}

// Points the thumbnail's offset or length entry outside the payload: the EXIF reader must then
// report no thumbnail, embeddedThumbnail must fail, and an Embedded request still gets a decoded,
// upright picture.
TEST(EmbeddedThumbnail, OutsideThePayloadIsRejected) {
  const std::string thumbnail = jpegOf(quarters(64, 32, {kRed, kGreen, kBlue, kWhite}));
  struct Case {
    const char* what;
    std::uint16_t tag;
    std::uint32_t value;
  };
  // 0xFFFFFFF0 plus any offset of 16 or more exceeds 32 bits, so that case checks a bound against
  // a sum that does not fit.
  const Case cases[] = {
      {"offset past the end", 0x0201, 0x7FFFFFF0u},
      {"offset just past the end", 0x0201, 0},  // replaced by the payload's size below
      {"length past the end", 0x0202, 0x00100000u},
      {"length wrapping around", 0x0202, 0xFFFFFFF0u},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string payload = exifPayload({1, thumbnail});
    // An offset equal to the payload's size names the first byte after it, the smallest offset
    // that must be rejected.
    const std::uint32_t value = c.value != 0 ? c.value : static_cast<std::uint32_t>(payload.size());
    patchLongEntry(payload, c.tag, value);
    EXPECT_TRUE(readExifFacts(payload).thumbnail.empty());

    const std::string file =
        withApp1(jpegOf(quarters(640, 320, {kRed, kGreen, kBlue, kWhite})), payload);
    MemorySource source(file);
    EXPECT_FALSE(embeddedThumbnail(source));
    // The tile still gets a picture: the decoded one.
    const Thumbnail answer =
        thumbnailAt(folder.write("photo.jpg", file), 64, ThumbnailStage::Embedded);
    ASSERT_FALSE(answer.servesFile());
    EXPECT_EQ(answer.stage, ThumbnailStage::Decoded);
    expectUpright(decoded(answer.body), 1, "decoded instead");
  }
}

// Only a file directly inside the granted folder passes: "..", encoded or double-encoded dots, a
// sibling folder whose name begins with the granted one, a subfolder, an encoded NUL, a dangling
// "%" and an unencoded path are Refused; a missing size, a size outside 1 to 4096 or not all
// digits, and a stage other than 1 or 2 are InvalidArgument.
TEST(ThumbnailRequest, ChecksTheScopeLikeLocalFiles) {
  TempFolder folder;
  LocalFileScope scope;
  ASSERT_TRUE(scope.grantFolder(folder.path()));
  // The granted folder's path as the page encodes it, "/" included.
  std::string trip;
  // Only "/" is encoded, so each %2F separates path parts and the rest of the name stays literal.
  for (const char c : folder.path()) trip += c == '/' ? std::string("%2F") : std::string(1, c);
  struct Case {
    std::string rawPath;
    std::string query;
    std::optional<ErrorKind> error;
  };
  const Case cases[] = {
      {"/" + trip + "%2Fa.jpg", "size=256&stage=1", std::nullopt},
      {"/" + trip + "%2Fa.jpg", "stage=2&size=4096", std::nullopt},
      {"/" + trip + "%2F..%2Fsecret.jpg", "size=256", ErrorKind::Refused},
      {"/" + trip + "%2F%2e%2e%2Fsecret.jpg", "size=256", ErrorKind::Refused},
      {"/" + trip + "%2F%252e%252e%2Fsecret.jpg", "size=256", ErrorKind::Refused},
      {"/" + trip + "-2%2Fa.jpg", "size=256", ErrorKind::Refused},
      {"/" + trip + "%2Fsub%2Fa.jpg", "size=256", ErrorKind::Refused},
      {"/%2Fetc%2Fpasswd", "size=256", ErrorKind::Refused},
      {"/" + trip + "%2Fa.jpg%00", "size=256", ErrorKind::Refused},
      {"/" + trip + "%2Fa%", "size=256", ErrorKind::Refused},
      {folder.path() + "/a.jpg", "size=256", ErrorKind::Refused},
      {"/" + trip + "%2Fa.jpg", "", ErrorKind::InvalidArgument},
      {"/" + trip + "%2Fa.jpg", "size=0", ErrorKind::InvalidArgument},
      {"/" + trip + "%2Fa.jpg", "size=4097", ErrorKind::InvalidArgument},
      {"/" + trip + "%2Fa.jpg", "size=12px", ErrorKind::InvalidArgument},
      {"/" + trip + "%2Fa.jpg", "size=256&stage=3", ErrorKind::InvalidArgument},
  };
  for (const Case& c : cases) {
    const Result<ThumbnailRequest> request = parseThumbnailRequest(c.rawPath, c.query, scope);
    if (c.error) {
      ASSERT_FALSE(request) << c.rawPath << "?" << c.query;
      EXPECT_EQ(request.error().kind, *c.error) << c.rawPath << "?" << c.query;
    } else {
      ASSERT_TRUE(request) << c.rawPath << "?" << c.query;
      EXPECT_EQ(request->path, folder.path() + "/a.jpg");
    }
  }
  // The query is the text between "?" and "#", and empty when there is no "?".
  EXPECT_EQ(queryOf("thumb://localhost/%2Fa.jpg?size=128&stage=2#x"), "size=128&stage=2");
  EXPECT_EQ(queryOf("thumb://localhost/%2Fa.jpg"), "");
}

// Single answers: a reduced JPEG with origin, photo-size and stage headers; the same bytes on
// repeat; a broken JPEG served as its own bytes with no photo size; and refusals with empty
// bodies: 403 outside the scope, through "..", or from another origin, 400 for a bad size, 404 for
// a missing file, 422 for bytes that are not a JPEG.
TEST(ThumbnailService, AnswersLikeLocalFiles) {
  TempFolder folder;
  TempFolder elsewhere;
  const std::string photo =
      folder.write("a.jpg", jpegOf(quarters(640, 320, {kRed, kGreen, kBlue, kWhite})));
  const std::string whole = jpegOf(quarters(640, 320, {kRed, kGreen, kBlue, kWhite}));
  const std::string broken = folder.write("b.jpg", whole.substr(0, whole.size() / 2));
  const std::string text = folder.write("t.jpg", "not really a JPEG");
  const std::string outside =
      elsewhere.write("c.jpg", jpegOf(quarters(640, 320, {kRed, kGreen, kBlue, kWhite})));
  LocalFileScope scope;
  scope.grantFolder(folder.path());
  ThumbnailService service(scope, std::string(kOrigin), 1 << 20, 1);

  const HttpResponse reduced = ask(service, encodedPath(photo), "size=64&stage=2");
  EXPECT_EQ(reduced.status, 200);
  EXPECT_EQ(reduced.header("Content-Type"), "image/jpeg");
  EXPECT_EQ(reduced.header("Access-Control-Allow-Origin"), kOrigin);
  EXPECT_EQ(decoded(reduced.body).width, 64);
  EXPECT_EQ(reduced.header("X-Photo-Size"), "640x320");
  EXPECT_EQ(reduced.header("Access-Control-Expose-Headers"), "X-Photo-Size, X-Thumbnail-Stage");
  EXPECT_EQ(reduced.header("X-Thumbnail-Stage"), "2");
  // Cached: the same bytes again.
  EXPECT_EQ(ask(service, encodedPath(photo), "size=64&stage=2").body, reduced.body);
  // Without an embedded thumbnail the first stage answers the decoded picture.
  EXPECT_EQ(ask(service, encodedPath(photo), "size=64&stage=1").body, reduced.body);

  // The half file cannot be decoded, so stage 1 answers 200 with the file's own bytes and no photo
  // size.
  const HttpResponse itself = ask(service, encodedPath(broken), "size=64&stage=1");
  EXPECT_EQ(itself.status, 200);
  EXPECT_EQ(itself.body, whole.substr(0, whole.size() / 2));
  EXPECT_EQ(itself.header("Access-Control-Allow-Origin"), kOrigin);
  EXPECT_EQ(itself.header("X-Photo-Size"), "");

  struct Refusal {
    std::string rawPath;
    std::string query;
    std::optional<std::string_view> origin;
    int status;
  };
  const Refusal refusals[] = {
      {encodedPath(outside), "size=64", std::nullopt, 403},
      {encodedPath(folder.path() + "/../" + fs::path(elsewhere.path()).filename().string() +
                   "/c.jpg"),
       "size=64", std::nullopt, 403},
      {encodedPath(photo), "size=64", "https://example.com", 403},
      {encodedPath(photo), "size=-1", std::nullopt, 400},
      {encodedPath(folder.path() + "/missing.jpg"), "size=64", std::nullopt, 404},
      {encodedPath(text), "size=64&stage=1", std::nullopt, 422},
  };
  for (const Refusal& r : refusals) {
    const HttpResponse response = ask(service, r.rawPath, r.query, r.origin);
    EXPECT_EQ(response.status, r.status) << r.rawPath << "?" << r.query;
    EXPECT_TRUE(response.body.empty()) << r.rawPath;
  }
}

// The wanted-check signals that the service consulted it, then answers false, so the job must be
// dropped without its answer callback ever running.
TEST(ThumbnailService, DropsRequestsNoLongerWanted) {
  TempFolder folder;
  const std::string photo =
      folder.write("a.jpg", jpegOf(quarters(640, 320, {kRed, kGreen, kBlue, kWhite})));
  LocalFileScope scope;
  scope.grantFolder(folder.path());
  ThumbnailService service(scope, std::string(kOrigin), 1 << 20, 1);
  std::promise<void> asked;
  bool answered = false;
  service.answer(
      encodedPath(photo), "size=64&stage=2", std::nullopt,
      [&asked] {
        asked.set_value();
        return false;
      },
      [&answered](HttpResponse) { answered = true; });
  // Blocks until the service has consulted the check, so the second request is queued after it.
  asked.get_future().wait();
  // One worker: once a later request is answered, the dropped one is behind it.
  EXPECT_EQ(ask(service, encodedPath(photo), "size=32&stage=2").status, 200);
  EXPECT_FALSE(answered);
}

// Paths are separated by "\n" with at most one trailing newline; duplicates are kept and "%0A"
// stays encoded; an empty body, an empty line, a path not starting with "/" and more than
// kMaxBatchPhotos paths are InvalidArgument, and a "\r" stays in its path.
TEST(ThumbnailBatch, BodyIsOneUrlPathALine) {
  struct Case {
    std::string body;
    std::vector<std::string> paths;  // empty: refused as InvalidArgument
  };
  std::string most;
  // Exactly kMaxBatchPhotos paths, each ending in a newline; one more path crosses the limit.
  for (std::size_t i = 0; i < kMaxBatchPhotos; ++i) most += "/%2Fp%2F" + std::to_string(i) + "\n";
  const Case cases[] = {
      {"/%2Fa.jpg", {"/%2Fa.jpg"}},
      {"/%2Fa.jpg\n/%2Fb%0A.jpg\n", {"/%2Fa.jpg", "/%2Fb%0A.jpg"}},
      {"/%2Fa.jpg\n/%2Fa.jpg", {"/%2Fa.jpg", "/%2Fa.jpg"}},
      {"", {}},
      {"\n", {}},
      {"/%2Fa.jpg\n\n/%2Fb.jpg", {}},
      {"%2Fa.jpg", {}},
      {"/%2Fa.jpg\r\n", {"/%2Fa.jpg\r"}},  // the scope check refuses it later
      {most + "/%2Fone-more.jpg", {}},
  };
  for (const Case& c : cases) {
    const Result<std::vector<std::string_view>> parsed = parseBatchBody(c.body);
    if (c.paths.empty()) {
      ASSERT_FALSE(parsed) << c.body.substr(0, 40);
      EXPECT_EQ(parsed.error().kind, ErrorKind::InvalidArgument);
    } else {
      ASSERT_TRUE(parsed) << c.body;
      EXPECT_EQ(std::vector<std::string>(parsed->begin(), parsed->end()), c.paths) << c.body;
    }
  }
  EXPECT_TRUE(parseBatchBody(most));
}

// Each head line is status, stage number, photo size, content type and body length; a line without
// a picture, or whose status is not 200, shows "-", 0x0, "-" and 0, so the 422 picture is left
// out; a blank line ends the head and the bodies follow in order.
TEST(ThumbnailBatch, AnswerIsAHeadThenThePicturesInOrder) {
  const auto picture = [](std::string body, ThumbnailStage stage, int w, int h) {
    return std::make_shared<const Thumbnail>(
        Thumbnail{std::move(body), "image/jpeg", stage, w, h, false});
  };
  const std::vector<BatchEntry> entries = {
      {200, picture("AB\n\nC", ThumbnailStage::Embedded, 6000, 4000)},
      {204, nullptr},
      {422, picture("ignored", ThumbnailStage::Decoded, 1, 1)},
      {200, picture("DE", ThumbnailStage::Decoded, 0, 0)},
      {404, nullptr},
  };
  // The first body holds "\n\n" itself: a reader finds the head's end first and cuts bodies by
  // length, so bytes inside a picture never split the answer.
  EXPECT_EQ(encodeBatchAnswer(entries),
            "200 1 6000x4000 image/jpeg 5\n"
            "204 - 0x0 - 0\n"
            "422 - 0x0 - 0\n"
            "200 2 0x0 image/jpeg 2\n"
            "404 - 0x0 - 0\n"
            "\n"
            "AB\n\nCDE");
}

// A decoded JPEG wider than asked is reduced to width 300, which keeps 2:1 and gives 150 rows;
// photo size and stage carry over, while embedded, non-JPEG, empty and refused thumbnails come
// back unchanged, as does one already 512 wide when 512 is asked.
TEST(FitThumbnail, BringsADecodedJpegDownToTheSizeShownAndLeavesTheRest) {
  const Thumbnail made{jpegOf(quarters(512, 256, {kRed, kGreen, kBlue, kWhite})),
                       "image/jpeg",
                       ThumbnailStage::Decoded,
                       6000,
                       3000,
                       false};
  const Thumbnail fitted = fitThumbnail(made, 300);
  const Pixels picture = decoded(fitted.body);
  EXPECT_EQ(picture.width, 300);
  EXPECT_EQ(picture.height, 150);
  EXPECT_TRUE(near(pixelAt(picture, 10, 10), kRed));
  EXPECT_TRUE(near(pixelAt(picture, 290, 140), kWhite));
  EXPECT_EQ(fitted.photoWidth, 6000);
  EXPECT_EQ(fitted.stage, ThumbnailStage::Decoded);

  Thumbnail embedded = made;
  embedded.stage = ThumbnailStage::Embedded;
  Thumbnail png = made;
  png.contentType = "image/png";
  Thumbnail refused;
  refused.refused = true;
  const Thumbnail unchanged[] = {embedded, png, Thumbnail{}, refused};
  for (const Thumbnail& t : unchanged) EXPECT_EQ(fitThumbnail(t, 100).body, t.body);
  EXPECT_EQ(fitThumbnail(made, 512).body, made.body) << "already the size shown";
}

// A batch answers only from what is at hand, embedded thumbnails and decodes already made, and
// answers 204 rather than decoding; paths outside the scope, through "..", or with an encoded NUL
// are 403 and a missing file 404.
TEST(ThumbnailService, ABatchAnswersWhatIsAtHandAndNeverDecodes) {
  TempFolder folder;
  TempFolder elsewhere;
  const std::string thumbnail = jpegOf(quarters(160, 80, {kRed, kGreen, kBlue, kWhite}));
  const std::string camera =
      folder.write("camera.jpg", withApp1(jpegOf(quarters(640, 320, {kRed, kGreen, kBlue, kWhite})),
                                          exifPayload({1, thumbnail})));
  const std::string plain =
      folder.write("plain.jpg", jpegOf(quarters(640, 320, {kRed, kGreen, kBlue, kWhite})));
  const std::string text = folder.write("text.jpg", "not really a JPEG");
  const std::string outside =
      elsewhere.write("c.jpg", jpegOf(quarters(640, 320, {kRed, kGreen, kBlue, kWhite})));
  LocalFileScope scope;
  scope.grantFolder(folder.path());
  ThumbnailService service(scope, std::string(kOrigin), 1 << 20, 1);

  const std::vector<std::string> asked = {
      encodedPath(camera),
      encodedPath(plain),
      encodedPath(text),
      encodedPath(outside),
      encodedPath(folder.path() + "/missing.jpg"),
      encodedPath(folder.path() + "/../" + fs::path(elsewhere.path()).filename().string() +
                  "/c.jpg"),
      "/" + encodedPath(camera).substr(1) + "%00",
  };
  const BatchRead first = askBatch(service, asked, "size=64");
  ASSERT_EQ(first.status, 200);
  EXPECT_EQ(first.lines,
            (std::vector<std::string>{"200 1 640x320 image/jpeg", "204 - 0x0 -", "204 - 0x0 -",
                                      "403 - 0x0 -", "404 - 0x0 -", "403 - 0x0 -", "403 - 0x0 -"}));
  // The embedded thumbnail is 160 wide but comes back unchanged although 64 was asked.
  EXPECT_EQ(first.pictures[0], thumbnail);

  // Once decoded alone, the decoded pictures are at hand; a refusal is told as such.
  ASSERT_EQ(ask(service, encodedPath(plain), "size=64&stage=2").status, 200);
  // Once this failed decode is remembered, the next batch reports 422 for the file instead of 204.
  ASSERT_EQ(ask(service, encodedPath(text), "size=64&stage=2").status, 422);
  const BatchRead second =
      askBatch(service, {encodedPath(plain), encodedPath(text), encodedPath(camera)}, "size=64");
  EXPECT_EQ(second.lines, (std::vector<std::string>{"200 2 640x320 image/jpeg", "422 - 0x0 -",
                                                    "200 1 640x320 image/jpeg"}));
  // The decode made by the single request at size 64 is the one the batch hands out.
  EXPECT_EQ(decoded(second.pictures[0]).width, 64);

  // The whole batch: from another page, without photos, or with a bad size.
  EXPECT_EQ(askBatch(service, {encodedPath(camera)}, "size=64", "https://example.com").status, 403);
  // An empty body fails the whole batch with 400, while a bad size answers 200 with a 400 line for
  // each photo.
  EXPECT_EQ(askBatch(service, {}, "size=64").status, 400);
  EXPECT_EQ(askBatch(service, {encodedPath(camera)}, "size=0").lines,
            std::vector<std::string>{"400 - 0x0 -"});
}

// A job that holds its worker until released.
class Blocker {
 public:
  // The job signals that it started, then waits until release(); each promise can be set only
  // once, so a Blocker serves a single job.
  std::function<void()> job() {
    return [this] {
      started_.set_value();
      released_.wait();
    };
  }
  void waitStarted() { started_.get_future().wait(); }
  void release() { release_.set_value(); }

 private:
  std::promise<void> started_;
  std::promise<void> release_;
  // Built from release_ during construction, so release_ must stay declared before it.
  std::shared_future<void> released_ = release_.get_future().share();
};

// The jobs' names, in the order the workers ran them.
class JobOrder {
 public:
  // Appends the name under the mutex and wakes every waiter, since jobs may run on different
  // worker threads.
  std::function<void()> note(char name) {
    return [this, name] {
      std::lock_guard lock(mutex_);
      order_ += name;
      noted_.notify_all();
    };
  }
  // Whether `count` jobs have run within ten seconds.
  bool waitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    // The predicate form rechecks the count after each wake-up; after ten seconds it answers
    // false, so a stalled queue fails the test instead of hanging it.
    return noted_.wait_for(lock, std::chrono::seconds(10), [&] { return order_.size() >= count; });
  }
  std::string str() {
    std::lock_guard lock(mutex_);
    return order_;
  }

 private:
  std::mutex mutex_;
  std::string order_;
  std::condition_variable noted_;
};

TEST(ThumbnailWorkers, EmbeddedFirstInTheOrderAskedAndNeverBehindADecode) {
  // Every job asked for below belongs to one group.
  ThumbnailWorkers workers(1, std::chrono::seconds(30));
  JobOrder order;
  // While a decode holds the general worker, an embedded thumbnail is still made.
  Blocker decode;
  workers.submit(ThumbnailStage::Decoded, decode.job());
  decode.waitStarted();
  workers.submit(ThumbnailStage::Embedded, order.note('e'));
  ASSERT_TRUE(order.waitFor(1));

  // With the embedded-only thread held too, the general worker takes embedded jobs first,
  // then the decodes, each kind in the order asked.
  Blocker quick;
  workers.submit(ThumbnailStage::Embedded, quick.job());
  quick.waitStarted();
  workers.submit(ThumbnailStage::Decoded, order.note('a'));
  workers.submit(ThumbnailStage::Decoded, order.note('b'));
  workers.submit(ThumbnailStage::Embedded, order.note('x'));
  workers.submit(ThumbnailStage::Decoded, order.note('c'));
  workers.submit(ThumbnailStage::Embedded, order.note('y'));
  // Freeing the decode frees the general worker; with the embedded thread still held by the other
  // blocker, that one worker runs all five noted jobs, so their order is the queue's order.
  decode.release();
  ASSERT_TRUE(order.waitFor(6));
  quick.release();
  EXPECT_EQ(order.str(), "exyabc");
}

// With a 150 ms gap and 450 ms sleeps, each screen's jobs form a group of their own; the newest
// group runs first and each group in the order asked, giving "fghdeabc".
TEST(ThumbnailWorkers, NewestGroupFirstEachInTheOrderAsked) {
  const auto gap = std::chrono::milliseconds(150);
  ThumbnailWorkers workers(1, gap);
  JobOrder order;
  Blocker decode;
  workers.submit(ThumbnailStage::Decoded, decode.job());
  decode.waitStarted();
  // Three screens, one after the other: the one the user looks at now goes first.
  for (const char* screen : {"abc", "de", "fgh"}) {
    for (const char* name = screen; *name; ++name)
      workers.submit(ThumbnailStage::Decoded, order.note(*name));
    std::this_thread::sleep_for(gap * 3);
  }
  decode.release();
  ASSERT_TRUE(order.waitFor(8));
  EXPECT_EQ(order.str(), "fghdeabc");
}

TEST(ThumbnailWorkers, IdleWorkWaitsForEveryThumbnailAndIsBounded) {
  ThumbnailWorkers workers(1);
  JobOrder order;
  Blocker decode;
  workers.submit(ThumbnailStage::Decoded, decode.job());
  decode.waitStarted();
  // Idle jobs are accepted up to the limit given, here two, and the third is turned down.
  EXPECT_TRUE(workers.submitIdle(order.note('i'), 2));
  EXPECT_TRUE(workers.submitIdle(order.note('j'), 2));
  EXPECT_FALSE(workers.submitIdle(order.note('k'), 2)) << "beyond the limit";
  workers.submit(ThumbnailStage::Decoded, order.note('d'));
  decode.release();
  ASSERT_TRUE(order.waitFor(3));
  // The thumbnail job 'd' runs before both idle jobs, and the later idle job 'j' runs before 'i'.
  EXPECT_EQ(order.str(), "dji");
}

// Three 800-byte entries fit the 3000 budget; looking up "a" makes it the most recent, so adding
// "d" would pass the budget and drops "b", the least recent; a 5000-byte entry larger than the
// whole budget is not kept and "d" stays.
TEST(ThumbnailCache, KeepsTheRecentWithinItsBudget) {
  const auto thumbnail = [](std::size_t bytes) {
    return std::make_shared<const Thumbnail>(Thumbnail{std::string(bytes, 'j'), "image/jpeg"});
  };
  ThumbnailCache cache(3000);
  cache.store("a", thumbnail(800));
  cache.store("b", thumbnail(800));
  cache.store("c", thumbnail(800));
  ASSERT_NE(cache.find("a"), nullptr);  // now the most recent
  cache.store("d", thumbnail(800));
  EXPECT_NE(cache.find("a"), nullptr);
  EXPECT_EQ(cache.find("b"), nullptr);
  EXPECT_NE(cache.find("c"), nullptr);
  EXPECT_NE(cache.find("d"), nullptr);
  EXPECT_LE(cache.usedBytes(), 3000u);
  cache.store("huge", thumbnail(5000));
  EXPECT_EQ(cache.find("huge"), nullptr);
  EXPECT_NE(cache.find("d"), nullptr);
}

}  // namespace
}  // namespace pixlore
