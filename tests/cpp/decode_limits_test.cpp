// Untrusted image bytes: sizes checked before any decode, decodes sharing a memory budget, and
// hostile files answered without decoding them.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "opened_file.hpp"
#include "temp_folder.hpp"
#include "thumbnails/decode_limits.hpp"
#include "thumbnails/jpeg_codec.hpp"
#include "thumbnails/jpeg_layout.hpp"
#include "thumbnails/png_facts.hpp"
#include "thumbnails/png_reduce.hpp"
#include "thumbnails/thumbnailer.hpp"

namespace pixlore {
namespace {

using testing::reducedPngAt;
using testing::TempFolder;
using testing::thumbnailAt;
using testing::writeFile;

// 1,048,576 bytes.
constexpr std::size_t MiB = 1u << 20;

// Default limits with only the budget replaced, so the pixel and side limits keep their default
// values.
DecodeLimits limitsOf(std::size_t budgetBytes) {
  DecodeLimits limits;
  limits.budgetBytes = budgetBytes;
  return limits;
}

// The budget is 64 MiB for zero or 1 GiB of memory, 128 MiB at 4 GiB and 256 MiB at 24 GiB, while
// the pixel and embedded-side limits stay fixed.
TEST(DecodeLimits, FollowTheMachinesMemory) {
  const struct {
    std::uint64_t physical;
    std::size_t budget;
  } cases[] = {
      {0, 64 * MiB},
      {1024 * MiB, 64 * MiB},
      {4096 * MiB, 128 * MiB},
      {24ull * 1024 * MiB, 256 * MiB},
  };
  for (const auto& c : cases) {
    const DecodeLimits limits = decodeLimitsFor(c.physical);
    EXPECT_EQ(limits.budgetBytes, c.budget) << c.physical;
    EXPECT_EQ(limits.photoPixels, 100'000'000u);
    EXPECT_EQ(limits.embeddedSide, 1024);
  }
}

TEST(DecodeLimits, SizesAreCheckedFromTheHeaderAlone) {
  // Every JPEG case passes the same file size, scale and other arguments, so only the shape
  // decides: 12500 x 8000 is exactly 100,000,000 pixels and passes, 12501 x 8000 is 100,008,000
  // and is refused.
  const DecodeLimits limits = limitsOf(256 * MiB);
  struct JpegCase {
    const char* what;
    JpegShape shape;
    int num, denom;
    bool admitted;
  };
  const JpegCase jpegs[] = {
      {"a camera photo at 1/8", {6000, 4000, 3, false}, 1, 8, true},
      {"100 MP, the limit", {12500, 8000, 3, false}, 1, 8, true},
      {"just over 100 MP", {12501, 8000, 3, false}, 1, 8, false},
      {"65500 x 65500 declared", {65500, 65500, 3, false}, 1, 8, false},
      {"no pixels", {0, 4000, 3, false}, 1, 8, false},
      {"a progressive camera photo", {6000, 4000, 3, true}, 1, 8, true},
      // Progressive ones keep every coefficient: 44 MP of colour is about the budget.
      {"a progressive 50 MP photo", {8660, 5774, 3, true}, 1, 8, false},
      {"a progressive 50 MP grey photo", {8660, 5774, 1, true}, 1, 8, true},
      {"a progressive 65500 x 65500", {65500, 65500, 3, true}, 1, 8, false},
  };
  // The grey 8660 x 5774 photo (50,002,840 pixels) has one component instead of three, so it fits
  // where the colour one does not.
  for (const JpegCase& c : jpegs) {
    EXPECT_EQ(jpegDecodeCost(c.shape, 10 * MiB, c.num, c.denom, 512, limits).has_value(),
              c.admitted)
        << c.what;
  }
  // A file too large to read whole is refused like a picture too large to decode.
  EXPECT_FALSE(jpegDecodeCost({640, 480, 3, false}, 300 * MiB, 1, 1, 512, limits));
  // The declared size alone refuses this one whatever the file size, and the message names that
  // size.
  const Result<std::size_t> refused =
      jpegDecodeCost({65500, 65500, 3, false}, 0, 1, 8, 512, limits);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ErrorKind::Refused);
  EXPECT_NE(refused.error().message.find("65500 x 65500"), std::string::npos);

  struct PngCase {
    const char* what;
    int width, height;
    bool interlaced, admitted;
  };
  const PngCase pngs[] = {
      {"a screenshot", 3840, 2160, false, true},
      {"100 MP streamed", 10000, 10000, false, true},
      {"20000 x 20000", 20000, 20000, false, false},
      {"a 50 MP interlaced one, held whole", 10000, 5000, true, true},
      {"a 90 MP interlaced one, held whole", 10000, 9000, true, false},
      {"one pixel high and 100 M wide", 100'000'000, 1, false, false},
  };
  // Streamed, 10000 x 10000 reaches the 100 MP limit and passes; held whole, 50 MP interlaced fits
  // the 256 MiB budget and 90 MP does not. The 100,000,000 x 1 image has as many pixels as the
  // admitted 10000 x 10000, so more than the pixel count decides.
  for (const PngCase& c : pngs) {
    EXPECT_EQ(pngDecodeCost(c.width, c.height, c.interlaced, 512, limits).has_value(), c.admitted)
        << c.what;
  }

  const struct {
    int width, height;
    bool admitted;
  } embedded[] = {{160, 120, true},
                  {1024, 1024, true},
                  {1025, 768, false},
                  {65500, 65500, false},
                  {0, 120, false}};
  // Either side above embeddedSide (1024) or a zero side is refused.
  for (const auto& c : embedded) {
    EXPECT_EQ(checkEmbeddedSize(c.width, c.height, limits).has_value(), c.admitted)
        << c.width << "x" << c.height;
  }
}

TEST(DecodeBudget, LargeDecodesWaitForEachOther) {
  // Capacity of 100; a request larger than the whole budget fails at once instead of waiting
  // forever.
  DecodeBudget budget(100);
  EXPECT_FALSE(budget.reserve(101));
  // Held in an optional so the lease can be released at a chosen moment with reset.
  std::optional<Result<DecodeBudget::Lease>> first(budget.reserve(60));
  ASSERT_TRUE(*first);
  {
    // 60 + 40 = 100, exactly the capacity, so it is granted without waiting; it is released at the
    // closing brace.
    const Result<DecodeBudget::Lease> small = budget.reserve(40);  // fits beside it
    ASSERT_TRUE(small);
    EXPECT_EQ(budget.inUse(), 100u);
  }
  // With 60 still leased, 60 + 50 exceeds 100, so this reservation blocks on its own thread.
  std::future<std::size_t> second = std::async(std::launch::async, [&] {
    const Result<DecodeBudget::Lease> lease = budget.reserve(50);
    return budget.inUse();
  });
  // Still waiting after 100 ms shows the reservation blocks rather than failing.
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  first.reset();
  // Once the 60 is released the thread sees only its own 50 in use; its lease ends with the
  // lambda, leaving 0.
  EXPECT_EQ(second.get(), 50u);
  EXPECT_EQ(budget.inUse(), 0u);
}

// ---- files ----

using Rgba = std::array<unsigned char, 4>;

// Four quarters: top-left, top-right, bottom-left, bottom-right.
std::vector<unsigned char> quarters(int width, int height, const std::array<Rgba, 4>& colours) {
  // Tightly packed RGBA, width * 4 bytes per row, rows one after another.
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // With an odd size the extra row or column goes to the bottom or right: height 5 gives rows
      // 0 and 1 to the top colours, rows 2 to 4 to the bottom ones.
      const Rgba& c = colours[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)];
      std::memcpy(&pixels[(static_cast<std::size_t>(y) * width + x) * 4], c.data(), 4);
    }
  }
  return pixels;
}

// An RGBA PNG written by libpng, Adam7-interlaced or not.
std::string pngOf(int width, int height, const std::vector<unsigned char>& rgba, bool interlaced) {
  std::string out;
  // The encoder appends to out through the callback; no flush function is given.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t size) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(data), size);
      },
      nullptr);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_bytep> rows(height);
  for (int y = 0; y < height; ++y) {
    // Row y starts y * width * 4 bytes into rgba; libpng takes non-const row pointers, hence the
    // cast.
    rows[y] = const_cast<png_bytep>(&rgba[static_cast<std::size_t>(y) * width * 4]);
  }
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// The signature and an IHDR of that size with a right CRC, then nothing.
std::string pngHeaderOnly(std::uint32_t width, std::uint32_t height) {
  // Type and data, the bytes the chunk CRC covers.
  std::string chunk = "IHDR";
  for (const std::uint32_t v : {width, height}) {
    // Most significant byte first, the order PNG stores numbers in.
    for (int shift = 24; shift >= 0; shift -= 8) chunk += static_cast<char>(v >> shift);
  }
  chunk += std::string("\x08\x02\x00\x00\x00", 5);
  // The explicit length keeps the embedded zero bytes, which the constructor taking only a pointer
  // would stop at.
  std::string png("\x89PNG\r\n\x1a\n\x00\x00\x00\x0d", 12);
  png += chunk;
  const std::uint32_t crc = crc32Of(chunk);
  // Only the CRC follows, big-endian; no image data or end chunk comes after it.
  for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>(crc >> shift);
  return png;
}

std::string jpegOf(int width, int height, bool progressive) {
  const std::vector<unsigned char> rgba = quarters(
      width, height,
      {{{230, 20, 20, 255}, {20, 200, 20, 255}, {20, 20, 230, 255}, {250, 250, 250, 255}}});
  tjhandle handle = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // Pitch 0 lets TurboJPEG take width * 4; the quarters are compressed with 4:2:0 chroma
  // subsampling at quality 85.
  tjCompress2(handle, rgba.data(), width, 0, height, TJPF_RGBA, &out, &size, TJSAMP_420, 85,
              progressive ? TJFLAG_PROGRESSIVE : 0);
  // Copied out because the buffer belongs to TurboJPEG and must be freed with tjFree.
  std::string jpeg(reinterpret_cast<char*>(out), size);
  tjFree(out);
  tjDestroy(handle);
  return jpeg;
}

// The same JPEG with its frame header declaring another size.
std::string declaring(std::string jpeg, int width, int height) {
  // Starts after the first two-byte marker and walks segment by segment; at + 9 < size keeps every
  // byte up to at + 8 readable.
  for (std::size_t at = 2; at + 9 < jpeg.size();) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(jpeg[i]); };
    const int marker = byte(at + 1);
    // After marker, length and one precision byte, the frame header holds height then width,
    // big-endian, at offsets 5 to 8.
    if (marker == 0xC0 || marker == 0xC2) {
      jpeg[at + 5] = static_cast<char>(height >> 8);
      jpeg[at + 6] = static_cast<char>(height);
      jpeg[at + 7] = static_cast<char>(width >> 8);
      jpeg[at + 8] = static_cast<char>(width);
      return jpeg;
    }
    // Skips the two marker bytes plus the segment length, which counts its own two bytes.
    at += 2 + (byte(at + 2) << 8 | byte(at + 3));
  }
  // A non-fatal failure; the bytes come back unchanged.
  ADD_FAILURE() << "no frame header";
  return jpeg;
}

// The JPEG with an EXIF APP1 segment whose IFD1 points at `thumbnail`.
std::string withExifThumbnail(const std::string& jpeg, const std::string& thumbnail) {
  // TIFF header (Intel), IFD0 with no entries, IFD1 with JPEGInterchangeFormat(Length).
  std::string tiff("II*\x00\x08\x00\x00\x00", 8);
  // Little-endian, matching the "II" byte order of the header.
  const auto u16 = [&](unsigned v) {
    tiff += static_cast<char>(v & 0xFF);
    tiff += static_cast<char>(v >> 8);
  };
  const auto u32 = [&](std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  u16(0);   // IFD0: no entries
  // IFD0 starts at 8 and takes 2 bytes of count and 4 of next offset, so IFD1 begins at 14.
  u32(14);  // next IFD at 14
  const auto entry = [&](unsigned tag, std::uint32_t value) {
    u16(tag);
    u16(4);  // LONG
    u32(1);
    u32(value);
  };
  u16(2);
  // 14 + 2 + 2 * 12 + 4 = 44: the count, two 12-byte entries and the next offset.
  entry(0x0201, 14 + 2 + 2 * 12 + 4);  // the thumbnail, right after this IFD
  entry(0x0202, static_cast<std::uint32_t>(thumbnail.size()));
  // No IFD follows IFD1.
  u32(0);
  tiff += thumbnail;
  const std::string payload = std::string("Exif\0\0", 6) + tiff;
  // The segment length counts its own two bytes but not the marker.
  const std::size_t length = payload.size() + 2;
  std::string segment = "\xFF\xE1";
  segment += static_cast<char>(length >> 8);
  segment += static_cast<char>(length & 0xFF);
  // Inserted right after the first two bytes, before the JPEG's own segments.
  return jpeg.substr(0, 2) + segment + payload + jpeg.substr(2);
}

std::string targa(int width, int height) {
  // An 18-byte header with little-endian width and height at 12 to 15, then only 64 bytes of data,
  // far less than the declared size would need.
  std::string tga(18, '\0');
  tga[2] = 10;
  tga[12] = static_cast<char>(width);
  tga[13] = static_cast<char>(width >> 8);
  tga[14] = static_cast<char>(height);
  tga[15] = static_cast<char>(height >> 8);
  tga[16] = 24;
  return tga + std::string(64, '\x7f');
}

// Reduced: a smaller image was made; ServesFile: the file goes out as it is; Refused: nothing is
// served.
enum class Answer { Reduced, ServesFile, Refused };

Answer answerOf(const Thumbnail& thumbnail) {
  // Refused is checked first, whatever servesFile would say.
  if (thumbnail.refused) return Answer::Refused;
  return thumbnail.servesFile() ? Answer::ServesFile : Answer::Reduced;
}

// Each file is asked for twice, at the embedded stage and then decoded, sharing one budget that
// must be back at zero after every case, refused or not.
TEST(HostileImages, AreRefusedBeforeAnyDecode) {
  const std::string photo = jpegOf(640, 480, false);
  // 1600 x 1200 is within the limits; only its first third is written.
  const std::string truncated = jpegOf(1600, 1200, false);
  const struct {
    const char* name;
    std::string bytes;
    Answer stage1, stage2;
  } cases[] = {
      // The photo itself is fine: the tile shows it decoded instead of the thumbnail.
      {"thumbnail-65500.jpg",
       withExifThumbnail(photo, declaring(jpegOf(160, 120, false), 65500, 65500)), Answer::Reduced,
       Answer::Reduced},
      {"progressive-65500.jpg", declaring(jpegOf(320, 240, true), 65500, 65500), Answer::Refused,
       Answer::Refused},
      {"baseline-65500.jpg", declaring(jpegOf(320, 240, false), 65500, 65500), Answer::Refused,
       Answer::Refused},
      // Within the limits but cut short: the web view shows what there is.
      {"truncated.jpg", truncated.substr(0, truncated.size() / 3), Answer::ServesFile,
       Answer::ServesFile},
      {"empty.jpg", "", Answer::Refused, Answer::Refused},
      {"text.jpg", "not really a JPEG", Answer::Refused, Answer::Refused},
      {"huge-20000.png", pngHeaderOnly(20000, 20000), Answer::Refused, Answer::Refused},
      {"huge-65535.png", pngHeaderOnly(65535, 65535), Answer::Refused, Answer::Refused},
      {"targa.png", targa(30000, 30000), Answer::Refused, Answer::Refused},
      {"empty.png", "", Answer::Refused, Answer::Refused},
      {"jpeg.png", photo, Answer::Refused, Answer::Refused},
      // A signature and header within the limits but no image data.
      {"header-only.png", pngHeaderOnly(2000, 1000), Answer::ServesFile, Answer::ServesFile},
  };
  TempFolder folder;
  DecodeBudget budget(machineDecodeLimits().budgetBytes);
  for (const auto& c : cases) {
    writeFile(folder / c.name, c.bytes);
    const Thumbnail first =
        thumbnailAt(folder / c.name, 64, ThumbnailStage::Embedded, machineDecodeLimits(), budget);
    EXPECT_EQ(answerOf(first), c.stage1) << c.name;
    const Thumbnail second =
        thumbnailAt(folder / c.name, 64, ThumbnailStage::Decoded, machineDecodeLimits(), budget);
    EXPECT_EQ(answerOf(second), c.stage2) << c.name;
    // A lease kept after a refusal or a failed decode would show here.
    EXPECT_EQ(budget.inUse(), 0u) << c.name;
  }
}

TEST(HostileImages, APipeNamedLikeAPhotoIsNotWaitedOn) {
  TempFolder folder;
  for (const ThumbnailStage stage : {ThumbnailStage::Embedded, ThumbnailStage::Decoded}) {
    for (const char* name : {"pipe.png", "pipe.jpg"}) {
      ::unlink((folder / name).c_str());
      ASSERT_EQ(::mkfifo((folder / name).c_str(), 0600), 0);
      // Nothing decoded; the local-file service then refuses what is not a regular file.
      EXPECT_EQ(answerOf(thumbnailAt(folder / name, 64, stage)), Answer::ServesFile) << name;
    }
  }
}

TEST(HostileImages, ALinkSwappedInAfterTheCheckIsNotFollowed) {
  // The photo is opened (and checked) through its folder, then its name is made a link to an
  // image elsewhere: every decode reads the file that was opened.
  TempFolder folder;
  TempFolder elsewhere;
  // The wide and tall pictures differ in shape, so decoding the wrong file changes the reported
  // size.
  const std::vector<unsigned char> wide = quarters(
      900, 450,
      {{{230, 20, 20, 255}, {20, 200, 20, 255}, {20, 20, 230, 255}, {250, 250, 250, 255}}});
  const std::vector<unsigned char> tall = quarters(
      300, 1200,
      {{{230, 20, 20, 255}, {20, 200, 20, 255}, {20, 20, 230, 255}, {250, 250, 250, 255}}});
  const struct {
    const char* name;
    std::string inside, outside;
    int width, height;
  } cases[] = {
      {"photo.jpg", jpegOf(640, 480, false), jpegOf(300, 1200, false), 640, 480},
      {"photo.png", pngOf(900, 450, wide, false), pngOf(300, 1200, tall, false), 900, 450},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(folder / c.name, c.inside);
    writeFile(elsewhere / c.name, c.outside);
    const Handle file = testing::openedFile(folder / c.name);
    ASSERT_TRUE(file.valid());
    // A link made under another name and renamed over the photo replaces the name in one step,
    // after the file was opened.
    ASSERT_EQ(::symlink((elsewhere / c.name).c_str(), (folder / "swap").c_str()), 0);
    ASSERT_EQ(::rename((folder / "swap").c_str(), (folder / c.name).c_str()), 0);
    // Opened now, the link is refused.
    EXPECT_FALSE(testing::openedFile(folder / c.name).valid());

    // Size and thumbnails come from the handle: the opened 640 x 480 or 900 x 450 image, not the
    // 300 x 1200 one the name now leads to.
    const std::optional<PhotoShape> shape = uprightPhotoSize(file, c.name);
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->width, c.width);
    EXPECT_EQ(shape->height, c.height);
    for (const ThumbnailStage stage : {ThumbnailStage::Embedded, ThumbnailStage::Decoded}) {
      const Thumbnail made = makeThumbnail(file, folder / c.name, 64, stage);
      ASSERT_EQ(answerOf(made), Answer::Reduced);
      EXPECT_EQ(made.photoWidth, c.width);
      EXPECT_EQ(made.photoHeight, c.height);
    }
  }
}

// 4000 x 3000 keeps the 4:3 of the 640 x 480 photo but exceeds the 1024-pixel embedded side, so it
// comes back as a Refused error.
TEST(HostileImages, AnOversizedEmbeddedThumbnailIsNeitherServedNorDecoded) {
  // Same proportions as the photo and upright: it would be served as it is, unchecked.
  const std::string file =
      withExifThumbnail(jpegOf(640, 480, false), declaring(jpegOf(160, 120, false), 4000, 3000));
  // The thumbnail is looked for in the bytes held in memory, with no file involved.
  MemorySource source(file);
  const Result<Thumbnail> embedded = embeddedThumbnail(source);
  ASSERT_FALSE(embedded);
  EXPECT_EQ(embedded.error().kind, ErrorKind::Refused);

  const std::string fine = withExifThumbnail(jpegOf(640, 480, false), jpegOf(160, 120, false));
  MemorySource fineSource(fine);
  EXPECT_TRUE(embeddedThumbnail(fineSource));
}

TEST(HostileImages, ProgressiveJpegsAndInterlacedPngsMustFitTheBudget) {
  // Both held whole while they decode; their plain versions stream in a few rows.
  TempFolder folder;
  // 1200 x 1000 is 1.2 MP, which streams within 4 MiB but does not fit once held whole.
  const DecodeLimits small = limitsOf(4 * MiB);
  DecodeBudget budget(small.budgetBytes);
  const std::vector<unsigned char> rgba = quarters(
      1200, 1000,
      {{{230, 20, 20, 255}, {20, 200, 20, 255}, {20, 20, 230, 255}, {250, 250, 250, 255}}});
  const struct {
    const char* name;
    std::string bytes;
    Answer answer;
  } cases[] = {
      {"baseline.jpg", jpegOf(1200, 1000, false), Answer::Reduced},
      {"progressive.jpg", jpegOf(1200, 1000, true), Answer::Refused},
      {"plain.png", pngOf(1200, 1000, rgba, false), Answer::Reduced},
      {"interlaced.png", pngOf(1200, 1000, rgba, true), Answer::Refused},
  };
  for (const auto& c : cases) {
    writeFile(folder / c.name, c.bytes);
    EXPECT_EQ(answerOf(thumbnailAt(folder / c.name, 64, ThumbnailStage::Decoded, small, budget)),
              c.answer)
        << c.name;
  }
  // With room enough they decode.
  DecodeBudget roomy(64 * MiB);
  for (const char* name : {"progressive.jpg", "interlaced.png"}) {
    EXPECT_EQ(answerOf(thumbnailAt(folder / name, 64, ThumbnailStage::Decoded, limitsOf(64 * MiB),
                                   roomy)),
              Answer::Reduced)
        << name;
  }
}

// Reads back a PNG answer as RGBA.
std::vector<unsigned char> decodePng(const std::string& png, int& width, int& height) {
  // libpng's simplified API: the format is set after the header is read and before PNG_IMAGE_SIZE,
  // which depends on it.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  EXPECT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
  image.format = PNG_FORMAT_RGBA;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
  // Stride 0 means rows packed at the format's width; RGBA needs no background or colour map.
  EXPECT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return pixels;
}

// 900 x 450 into a 100-pixel tile gives 100 x 50, keeping the 2:1 shape.
TEST(PngReduce, StreamsRowsIntoTheTileKeepingTransparency) {
  const std::array<Rgba, 4> colours{
      {{230, 20, 20, 255}, {20, 200, 20, 128}, {20, 20, 230, 0}, {250, 250, 250, 255}}};
  const std::vector<unsigned char> rgba = quarters(900, 450, colours);
  TempFolder folder;
  for (const bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced ? "interlaced" : "plain");
    writeFile(folder / "p.png", pngOf(900, 450, rgba, interlaced));
    const Result<ReducedPng> reduced = reducedPngAt(folder / "p.png", 100);
    ASSERT_TRUE(reduced) << reduced.error().message;
    EXPECT_EQ(reduced->width, 900);
    EXPECT_EQ(reduced->height, 450);
    ASSERT_TRUE(reduced->png);
    int width = 0, height = 0;
    const std::vector<unsigned char> out = decodePng(*reduced->png, width, height);
    ASSERT_EQ(width, 100);
    ASSERT_EQ(height, 50);
    const auto at = [&](int x, int y) {
      const unsigned char* p = &out[(static_cast<std::size_t>(y) * width + x) * 4];
      return Rgba{p[0], p[1], p[2], p[3]};
    };
    // Samples sit at quarter centres, away from the seams where reduction blends neighbours; the
    // green quarter must keep its alpha of 128, and for the transparent one only alpha is
    // compared.
    EXPECT_EQ(at(25, 12), colours[0]);
    EXPECT_EQ(at(75, 12), colours[1]);
    EXPECT_EQ(at(25, 37)[3], 0);
    EXPECT_EQ(at(75, 37), colours[3]);
  }
  // Not larger than asked: the file itself serves.
  writeFile(folder / "small.png", pngOf(900, 450, rgba, false));
  // Asking for 900, the photo's own width, needs no reduction, so no PNG is made and the file
  // itself is served.
  const Result<ReducedPng> itself = reducedPngAt(folder / "small.png", 900);
  ASSERT_TRUE(itself);
  EXPECT_FALSE(itself->png);
}

}  // namespace
}  // namespace pixlore
