// The desktop's shared thumbnail folders: names, keys, staleness, and entries written by others.
#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <future>
#include <sstream>
#include <thread>

#include "core/local_file_scope.hpp"
#include "temp_folder.hpp"
#include "thumbnail_requests.hpp"
#include "thumbnails/jpeg_codec.hpp"
#include "thumbnails/png_facts.hpp"
#include "thumbnails/shared_thumbnails.hpp"
#include "thumbnails/thumbnail_service.hpp"

namespace pixlore {
namespace {

namespace fs = std::filesystem;
using testing::ask;
using testing::askBatch;
using testing::BatchRead;
using testing::encodedPath;
using testing::fileBytes;
using testing::kOrigin;
using testing::TempFolder;
using testing::writeFile;

using Rgb = std::array<unsigned char, 3>;
constexpr Rgb kRed{220, 30, 30};
constexpr Rgb kGreen{30, 200, 30};

Pixels solid(int width, int height, Rgb colour) {
  Pixels image{width, height,
               std::vector<unsigned char>(static_cast<std::size_t>(width) * height * 3)};
  for (std::size_t i = 0; i < image.rgb.size(); ++i) image.rgb[i] = colour[i % 3];
  return image;
}

bool near(const Pixels& image, Rgb colour) {
  const int x = image.width / 2;
  const int y = image.height / 2;
  for (int i = 0; i < 3; ++i) {
    if (std::abs(image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3 + i] - colour[i]) >
        30) {
      return false;
    }
  }
  return true;
}

// A PNG as another program writes it: gdk-pixbuf with the given text chunks.
std::string pngOf(const Pixels& image,
                  const std::vector<std::pair<std::string, std::string>>& text) {
  g_autoptr(GBytes) bytes = g_bytes_new(image.rgb.data(), image.rgb.size());
  g_autoptr(GdkPixbuf) pixbuf = gdk_pixbuf_new_from_bytes(
      bytes, GDK_COLORSPACE_RGB, FALSE, 8, image.width, image.height, image.width * 3);
  std::vector<std::string> keys;
  for (const auto& [key, value] : text) keys.push_back("tEXt::" + key);
  std::vector<char*> keyPointers;
  std::vector<char*> valuePointers;
  for (std::size_t i = 0; i < text.size(); ++i) {
    keyPointers.push_back(keys[i].data());
    valuePointers.push_back(const_cast<char*>(text[i].second.c_str()));
  }
  keyPointers.push_back(nullptr);
  valuePointers.push_back(nullptr);
  g_autofree gchar* buffer = nullptr;
  gsize size = 0;
  EXPECT_TRUE(gdk_pixbuf_save_to_bufferv(pixbuf, &buffer, &size, "png", keyPointers.data(),
                                         valuePointers.data(), nullptr));
  return std::string(buffer, size);
}

Pixels decodedPicture(const Thumbnail& thumbnail) {
  if (thumbnail.contentType == "image/jpeg") return decodeJpeg(thumbnail.body, JpegScale{}).value();
  ADD_FAILURE() << "not a JPEG: " << thumbnail.contentType;
  return {};
}

// Text chunks of a PNG, as another reader would see them.
std::map<std::string, std::string, std::less<>> textOf(const std::string& png) {
  const Result<PngFacts> facts = readPngFacts(png, 4096);
  return facts ? facts->text : std::map<std::string, std::string, std::less<>>{};
}

// A 1024 x 512 red photo in a photo folder, and a thumbnail root beside it.
struct PhotoSetup {
  TempFolder home;
  std::string photo = home / "photos/IMG 1#.jpg";
  std::string root = home / "cache/thumbnails";
  PhotoVersion version;

  PhotoSetup() {
    writeFile(photo, encodeJpeg(solid(1024, 512, kRed), 90).value());
    struct stat info {};
    ::stat(photo.c_str(), &info);
    version = {info.st_mtim.tv_sec, info.st_size};
  }
  std::string uri() const { return fileUriOf(photo); }
  std::string entry(std::string_view folder) const {
    return root + "/" + std::string(folder) + "/" + sharedThumbnailName(uri());
  }
  // Another program's valid entry: green, so it can't be mistaken for one made from the photo.
  std::string greenEntry(int width, int height) const {
    return pngOf(solid(width, height, kGreen),
                 {{"Thumb::URI", uri()}, {"Thumb::MTime", std::to_string(version.mtime)}});
  }
};

TEST(SharedThumbnailNames, FollowTheDesktopsRules) {
  // The worked example of the thumbnail standard.
  EXPECT_EQ(fileUriOf("/home/jens/photos/me.png"), "file:///home/jens/photos/me.png");
  EXPECT_EQ(sharedThumbnailName("file:///home/jens/photos/me.png"),
            "c6ee772d9e49320e97ec29a7eb5b1697.png");
  // Escaped as GLib escapes, so the hash is the one file managers compute; a name that isn't
  // UTF-8 keeps its bytes.
  const std::pair<std::string, std::string> uris[] = {
      {"/photos/a b#1%.jpg", "file:///photos/a%20b%231%25.jpg"},
      {"/photos/caf\xc3\xa9.jpg", "file:///photos/caf%C3%A9.jpg"},
      {"/photos/caf\xe9.jpg", "file:///photos/caf%E9.jpg"},
      {"/photos/(1)+&=,;@:!~*'.jpg", "file:///photos/(1)+&=,%3B@:!~*'.jpg"},
  };
  for (const auto& [path, uri] : uris) EXPECT_EQ(fileUriOf(path), uri) << path;

  const std::pair<int, std::optional<int>> sizes[] = {{1, 128},     {128, 128},          {129, 256},
                                                      {256, 256},   {384, 512},          {512, 512},
                                                      {1024, 1024}, {1025, std::nullopt}};
  for (const auto& [asked, folder] : sizes) EXPECT_EQ(sharedThumbnailSize(asked), folder) << asked;
  EXPECT_EQ(sharedFolderName(128), "normal");
  EXPECT_EQ(sharedFolderName(256), "large");
  EXPECT_EQ(sharedFolderName(512), "x-large");
  EXPECT_EQ(sharedFolderName(1024), "xx-large");
}

TEST(SharedThumbnails, UsesAnotherProgramsEntryOnlyForThisFileAndVersion) {
  PhotoSetup s;
  SharedThumbnails shared(s.root);
  writeFile(s.entry("large"), s.greenEntry(256, 128));
  const std::optional<Thumbnail> found = shared.find(s.photo, s.version, 256, 1024, 512);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->stage, ThumbnailStage::Decoded);
  const Pixels picture = decodedPicture(*found);
  EXPECT_EQ(picture.width, 256);
  EXPECT_EQ(picture.height, 128);
  EXPECT_TRUE(near(picture, kGreen));

  // A larger folder's entry serves a smaller size, scaled down; a smaller one doesn't.
  const Pixels fromLarger = decodedPicture(shared.find(s.photo, s.version, 128, 1024, 512).value());
  EXPECT_EQ(fromLarger.width, 128);
  EXPECT_FALSE(shared.find(s.photo, s.version, 512, 1024, 512));

  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> text;
  };
  const std::string mtime = std::to_string(s.version.mtime);
  const Case stale[] = {
      {"other mtime",
       {{"Thumb::URI", s.uri()}, {"Thumb::MTime", std::to_string(s.version.mtime - 1)}}},
      {"no mtime", {{"Thumb::URI", s.uri()}}},
      {"mtime not a number", {{"Thumb::URI", s.uri()}, {"Thumb::MTime", mtime + ".5"}}},
      {"other file", {{"Thumb::URI", s.uri() + "x"}, {"Thumb::MTime", mtime}}},
      {"other size", {{"Thumb::URI", s.uri()}, {"Thumb::MTime", mtime}, {"Thumb::Size", "1"}}},
  };
  for (const Case& c : stale) {
    writeFile(s.entry("large"), pngOf(solid(256, 128, kGreen), c.text));
    EXPECT_FALSE(shared.find(s.photo, s.version, 256, 1024, 512)) << c.what;
  }
  writeFile(s.entry("large"),
            pngOf(solid(256, 128, kGreen), {{"Thumb::URI", s.uri()},
                                            {"Thumb::MTime", mtime},
                                            {"Thumb::Size", std::to_string(s.version.size)}}));
  EXPECT_TRUE(shared.find(s.photo, s.version, 256, 1024, 512)) << "with a matching size";
}

// Bytes that someone else may have left in the folder: each is no thumbnail, and none of them
// crashes, hangs or gets decoded at a size beyond its folder's.
TEST(SharedThumbnails, RefusesEntriesThatAreNotAThumbnailOfThePhoto) {
  PhotoSetup s;
  SharedThumbnails shared(s.root);
  const std::string valid = s.greenEntry(256, 128);
  std::string badCrc = valid;
  badCrc[badCrc.size() - 20] ^= 0x55;  // inside the image data
  // An IHDR claiming 60000 x 30000, with a correct CRC.
  std::string huge = valid;
  for (int i = 0; i < 4; ++i) {
    huge[16 + i] = static_cast<char>(60000u >> (24 - 8 * i));
    huge[20 + i] = static_cast<char>(30000u >> (24 - 8 * i));
  }
  const std::uint32_t crc = crc32Of(std::string_view(huge).substr(12, 17));
  for (int i = 0; i < 4; ++i) huge[29 + i] = static_cast<char>(crc >> (24 - 8 * i));

  const std::pair<const char*, std::string> entries[] = {
      {"a JPEG", encodeJpeg(solid(256, 128, kGreen), 90).value()},
      {"cut short", valid.substr(0, valid.size() / 2)},
      {"no end chunk", valid.substr(0, valid.size() - 12)},
      {"a broken CRC", badCrc},
      {"a size beyond the folder's", huge},
      {"larger than its folder", s.greenEntry(300, 150)},
      {"smaller than its folder", s.greenEntry(200, 100)},
      {"stored turned", s.greenEntry(128, 256)},
      {"empty", ""},
  };
  for (const auto& [what, bytes] : entries) {
    writeFile(s.entry("large"), bytes);
    EXPECT_FALSE(shared.find(s.photo, s.version, 256, 1024, 512)) << what;
  }

  // Not a regular file of its own: a link to a valid entry, a folder, a pipe nobody writes to.
  const std::string elsewhere = s.home / "valid.png";
  writeFile(elsewhere, valid);
  fs::remove(s.entry("large"));
  fs::create_symlink(elsewhere, s.entry("large"));
  EXPECT_FALSE(shared.find(s.photo, s.version, 256, 1024, 512)) << "a link";
  fs::remove(s.entry("large"));
  fs::create_directory(s.entry("large"));
  EXPECT_FALSE(shared.find(s.photo, s.version, 256, 1024, 512)) << "a folder";
  fs::remove(s.entry("large"));
  ASSERT_EQ(::mkfifo(s.entry("large").c_str(), 0600), 0);
  EXPECT_FALSE(shared.find(s.photo, s.version, 256, 1024, 512)) << "a pipe";
}

TEST(SharedThumbnails, StoresAtomicallyWhatOthersCanRead) {
  PhotoSetup s;
  SharedThumbnails shared(s.root);
  const Thumbnail made{encodeJpeg(solid(256, 128, kRed), 90).value(), "image/jpeg"};
  ASSERT_TRUE(shared.store(s.photo, s.version, 256, made));
  EXPECT_EQ(fs::status(s.root).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(s.root + "/large").permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(s.entry("large")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  // A stale entry of another program is replaced, and nothing else is left in the folder.
  writeFile(s.entry("large"), pngOf(solid(256, 128, kGreen),
                                    {{"Thumb::URI", s.uri()},
                                     {"Thumb::MTime", std::to_string(s.version.mtime - 9)}}));
  ASSERT_TRUE(shared.store(s.photo, s.version, 256, made));
  const auto text = textOf(fileBytes(s.entry("large")));
  EXPECT_EQ(text.at("Thumb::URI"), s.uri());
  EXPECT_EQ(text.at("Thumb::MTime"), std::to_string(s.version.mtime));
  EXPECT_EQ(text.at("Thumb::Size"), std::to_string(s.version.size));
  EXPECT_EQ(std::distance(fs::directory_iterator(s.root + "/large"), fs::directory_iterator()), 1);

  const std::optional<Thumbnail> back = shared.find(s.photo, s.version, 256, 1024, 512);
  ASSERT_TRUE(back);
  EXPECT_TRUE(near(decodedPicture(*back), kRed));

  // A folder that can't be written to: the store fails and the entry there stays whole.
  if (!testing::runningAsRoot()) {
    const std::string before = fileBytes(s.entry("large"));
    fs::permissions(s.root + "/large", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(shared.store(s.photo, {s.version.mtime + 1, s.version.size}, 256, made));
    fs::permissions(s.root + "/large", fs::perms::owner_all);
    EXPECT_EQ(fileBytes(s.entry("large")), before);
  }
}

// Polls for what the service writes once it is idle.
bool eventually(const std::function<bool()>& check) {
  for (int i = 0; i < 500; ++i) {
    if (check()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST(ThumbnailServiceShared, ReadsOthersEntriesAndWritesItsOwn) {
  PhotoSetup s;
  LocalFileScope scope;
  scope.grantFolder(s.home / "photos");

  // Another program's fresh entry answers at once, at full quality, for either stage.
  writeFile(s.entry("large"), s.greenEntry(256, 128));
  {
    ThumbnailService service(scope, std::string(kOrigin), 1 << 20, 1, s.root);
    const HttpResponse first = ask(service, encodedPath(s.photo), "size=200&stage=1");
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(first.header("X-Thumbnail-Stage"), "2");
    EXPECT_EQ(first.header("X-Photo-Size"), "1024x512");
    const Pixels picture = decodeJpeg(first.body, JpegScale{}).value();
    EXPECT_EQ(picture.width, 200) << "the size asked, not the folder's";
    EXPECT_TRUE(near(picture, kGreen));
  }

  // Once the photo changes, the entry is stale: the photo is decoded and the entry replaced.
  writeFile(s.photo, encodeJpeg(solid(1024, 512, kRed), 80).value());
  const struct timespec times[2] = {{0, UTIME_OMIT}, {s.version.mtime + 5, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, s.photo.c_str(), times, 0), 0);
  {
    ThumbnailService service(scope, std::string(kOrigin), 1 << 20, 1, s.root);
    const HttpResponse remade = ask(service, encodedPath(s.photo), "size=256&stage=2");
    ASSERT_EQ(remade.status, 200);
    EXPECT_EQ(remade.header("X-Thumbnail-Stage"), "2");
    EXPECT_TRUE(near(decodeJpeg(remade.body, JpegScale{}).value(), kRed));
    EXPECT_TRUE(eventually([&] {
      const auto text = textOf(fileBytes(s.entry("large")));
      return text.contains("Thumb::MTime") &&
             text.at("Thumb::MTime") == std::to_string(s.version.mtime + 5);
    }));
  }
  // A new run reads it back.
  SharedThumbnails shared(s.root);
  struct stat info {};
  ::stat(s.photo.c_str(), &info);
  const std::optional<Thumbnail> back =
      shared.find(s.photo, {info.st_mtim.tv_sec, info.st_size}, 256, 1024, 512);
  ASSERT_TRUE(back);
  EXPECT_TRUE(near(decodedPicture(*back), kRed));
}

TEST(ThumbnailServiceShared, KeepsNothingForPhotosSmallerThanTheTile) {
  PhotoSetup s;
  const std::string small = s.home / "photos/small.jpg";
  writeFile(small, encodeJpeg(solid(200, 100, kRed), 90).value());
  LocalFileScope scope;
  scope.grantFolder(s.home / "photos");
  ThumbnailService service(scope, std::string(kOrigin), 1 << 20, 1, s.root);
  const HttpResponse answer = ask(service, encodedPath(small), "size=256&stage=2");
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, fileBytes(small)) << "the file itself";
  // A photo that needs one is written; the small one's entry never appears beside it.
  ask(service, encodedPath(s.photo), "size=256&stage=2");
  EXPECT_TRUE(eventually([&] { return fs::exists(s.entry("large")); }));
  EXPECT_FALSE(fs::exists(s.root + "/large/" + sharedThumbnailName(fileUriOf(small))));
}

TEST(ThumbnailServiceShared, ABatchAnswersFromTheSharedFoldersAtTheSizeShown) {
  PhotoSetup s;
  LocalFileScope scope;
  scope.grantFolder(s.home / "photos");
  {
    // Made once at the folder's size, sent at the tile's.
    ThumbnailService service(scope, std::string(kOrigin), 1 << 20, 1, s.root);
    const HttpResponse made = ask(service, encodedPath(s.photo), "size=300&stage=2");
    ASSERT_EQ(made.status, 200);
    EXPECT_EQ(decodeJpeg(made.body, JpegScale{}).value().width, 300);
    ASSERT_TRUE(eventually([&] { return fs::exists(s.entry("x-large")); }));
    const Result<PngFacts> entry = readPngFacts(fileBytes(s.entry("x-large")), 4096);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->width, 512);
  }
  // A new run: nothing in memory, the batch finds the entry and sends it at the size asked.
  ThumbnailService service(scope, std::string(kOrigin), 1 << 20, 1, s.root);
  const BatchRead batch = askBatch(service, {encodedPath(s.photo)}, "size=280");
  ASSERT_EQ(batch.status, 200);
  ASSERT_EQ(batch.lines.size(), 1u);
  EXPECT_EQ(batch.lines[0], "200 2 1024x512 image/jpeg");
  const Pixels picture = decodeJpeg(batch.pictures[0], JpegScale{}).value();
  EXPECT_EQ(picture.width, 280);
  EXPECT_TRUE(near(picture, kRed));
}

}  // namespace
}  // namespace pixlore
