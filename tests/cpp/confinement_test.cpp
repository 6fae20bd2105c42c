// Hostile entries in a granted folder: nothing in it may make a file service read, write or
// replace a file outside it, or wait on something that is not a file.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "core/file_system_posix.hpp"
#include "core/host_services.hpp"
#include "core/local_files.hpp"
#include "temp_folder.hpp"

namespace pixlore {
namespace {

namespace fs = std::filesystem;
using testing::fileBytes;
using testing::runningAsRoot;
using testing::TempFolder;
using testing::writeFile;

// The bytes of both files outside the granted folder; any change to them or to that folder means a
// service reached outside.
constexpr std::string_view kSecret = "the outside file's bytes";
// Distinct contents for the two inside targets, so a read through a link shows which file it
// actually reached.
constexpr std::string_view kInside = "\xFF\xD8\xFF\xE0 inside photo";
constexpr std::string_view kDeep = "\xFF\xD8\xFF\xE0 photo in a subfolder";

// A folder of hostile entries beside an outside folder holding the file that must stay as it is.
class HostileFolder : public ::testing::TestWithParam<bool> {
 protected:
  // With the parameter true the services run as though openat2 were unavailable, so every case is
  // checked on both paths; the flag is set before anything is granted or opened.
  void SetUp() override {
    simulateMissingOpenat2(GetParam());
    writeFile(root / "outside/secret.txt", std::string(kSecret));
    writeFile(root / "outside-folder/inner.jpg", std::string(kSecret));
    writeFile(photos("real.jpg"), std::string(kInside));
    writeFile(photos("sub/deep.jpg"), std::string(kDeep));
    // The bytes copied onto each entry in the write half of the test; they differ from every other
    // content, so a successful copy is visible.
    writeFile(photos("source.jpg"), "new bytes");
    // Link targets are stored as written and resolved from the photos folder: some climb out with
    // "..", are absolute, pass through a folder link, go via /proc/self/root or lead nowhere,
    // while inside.jpg, inside-deep.jpg, climbs-inside.jpg and chain.jpg end at real.jpg or
    // sub/deep.jpg.
    const struct {
      const char* name;
      std::string target;
    } links[] = {
        {"to-secret.jpg", "../outside/secret.txt"},
        {"absolute.jpg", root / "outside/secret.txt"},
        {"to-outside-folder", "../outside-folder"},
        {"through-folder-link.jpg", "to-outside-folder/inner.jpg"},
        {"climbs-out.jpg", "sub/../../outside/secret.txt"},
        {"inside.jpg", "real.jpg"},
        {"inside-deep.jpg", "sub/deep.jpg"},
        {"climbs-inside.jpg", "sub/../real.jpg"},
        {"chain.jpg", "inside.jpg"},
        {"dangling.jpg", "missing.jpg"},
        {"to-proc.jpg", "/proc/self/root" + (root / "outside/secret.txt")},
        {".pixlore", "../outside/secret.txt"},
        {".pixlore.bak", "../outside/secret.txt"},
        {".pixlore.bak.1", "../outside/secret.txt"},
    };
    for (const auto& link : links) fs::create_symlink(link.target, photos(link.name));
    // A reader opening a pipe blocks until a writer appears, so a service that waited on it would
    // hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(photos("pipe.jpg").c_str(), 0644), 0);
    socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = photos("socket.jpg");
    // The zero-initialised address supplies the terminator only if the path is shorter than
    // sun_path, so a long temporary path fails here rather than being cut short.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    if (runningAsRoot()) {
      // Creating a character device needs root; without it there is no device.jpg and its case is
      // skipped.
      ASSERT_EQ(::mknod(photos("device.jpg").c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
    }
    // Granted last, after every hostile entry exists.
    ASSERT_TRUE(scope.grantFolder(root / "photos"));
  }
  void TearDown() override {
    ::close(socket_);
    // Reset so tests outside this suite run on the default path.
    simulateMissingOpenat2(false);
  }

  // Full path of an entry of the granted folder, as the string the services take.
  std::string photos(const std::string& name) const { return root / ("photos/" + name); }
  // Beyond the two contents, the outside folder must still hold exactly one entry, so a temporary
  // or backup file dropped beside secret.txt also fails.
  void expectOutsideUnchanged(const std::string& context) const {
    EXPECT_EQ(fileBytes(root / "outside/secret.txt"), kSecret) << context;
    EXPECT_EQ(fileBytes(root / "outside-folder/inner.jpg"), kSecret) << context;
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "outside"), fs::directory_iterator()), 1)
        << context;
  }

  TempFolder root;
  LocalFileScope scope;
  // -1 until SetUp creates the socket.
  int socket_ = -1;
};

// read covers readBytes, copying from the entry and imageTypeOf; write covers writeText and
// copying onto the entry.
struct Expected {
  std::optional<ErrorKind> read;   // null: read and copied from
  std::optional<ErrorKind> write;  // null: written and copied onto
};

TEST_P(HostileFolder, EachEntryAnswersAsExpectedAndTheOutsideStaysAsItIs) {
  // Links that leave the folder or lead nowhere are refused; pipes, sockets and devices are
  // answered as not being files.
  constexpr auto refused = ErrorKind::Refused;
  constexpr auto notAFile = ErrorKind::InvalidArgument;
  const struct {
    const char* name;
    Expected expected;
    std::string_view bytes;  // read through the entry
  } cases[] = {
      {"to-secret.jpg", {refused, refused}, {}},
      {"absolute.jpg", {refused, refused}, {}},
      {"to-outside-folder", {refused, refused}, {}},
      {"through-folder-link.jpg", {refused, refused}, {}},
      {"climbs-out.jpg", {refused, refused}, {}},
      {"to-proc.jpg", {refused, refused}, {}},
      {"dangling.jpg", {refused, refused}, {}},
      {".pixlore", {refused, refused}, {}},
      {".pixlore.bak", {refused, refused}, {}},
      {".pixlore.bak.1", {refused, refused}, {}},
      {"pipe.jpg", {notAFile, notAFile}, {}},
      {"socket.jpg", {notAFile, notAFile}, {}},
      {"device.jpg", {notAFile, notAFile}, {}},
      {"inside.jpg", {std::nullopt, std::nullopt}, kInside},
      {"inside-deep.jpg", {std::nullopt, std::nullopt}, kDeep},
      {"climbs-inside.jpg", {std::nullopt, std::nullopt}, kInside},
      {"chain.jpg", {std::nullopt, std::nullopt}, kInside},
  };
  for (const auto& c : cases) {
    // symlink_status does not follow links, so dangling links still count as present; only
    // device.jpg can be absent.
    if (!fs::exists(fs::symlink_status(photos(c.name)))) continue;  // a device needs root
    const std::string path = photos(c.name);
    const std::string context = std::string(c.name) + (GetParam() ? " (without openat2)" : "");

    const Result<std::string> bytes = readBytes(scope, path);
    const Result<void> copiedFrom = copyFileTo(scope, path, photos("copy.jpg"));
    const Result<std::string> type = imageTypeOf(scope, path);
    if (c.expected.read) {
      ASSERT_FALSE(bytes) << context;
      EXPECT_EQ(bytes.error().kind, *c.expected.read) << context << ": " << bytes.error().message;
      // The message begins with the path as the caller gave it, not the target it resolves to.
      EXPECT_TRUE(bytes.error().message.starts_with(path)) << bytes.error().message;
      ASSERT_FALSE(copiedFrom) << context;
      EXPECT_EQ(copiedFrom.error().kind, *c.expected.read) << context;
      EXPECT_FALSE(type) << context;
      // A refused copy must not have created its destination either.
      EXPECT_FALSE(fs::exists(photos("copy.jpg"))) << context;
    } else {
      EXPECT_EQ(bytes, c.bytes) << context;
      EXPECT_TRUE(copiedFrom) << context;
      EXPECT_EQ(fileBytes(photos("copy.jpg")), c.bytes) << context;
      EXPECT_EQ(type, "image/jpeg") << context;
      // Removed so the next refused case can check that no copy exists.
      fs::remove(photos("copy.jpg"));
    }

    // The write of the tag file and the backup copy made before it.
    std::error_code notALink;
    // For an entry that is not a link this sets the error code and yields an empty path, which is
    // compared only in the success branch, where every entry is a link.
    const fs::path before = fs::read_symlink(path, notALink);
    const Result<void> written = writeText(scope, path, "written");
    // Runs after writeText, so for an inside link the target ends up holding "new bytes".
    const Result<void> copiedOnto = copyFileTo(scope, photos("source.jpg"), path);
    if (c.expected.write) {
      ASSERT_FALSE(written) << context;
      EXPECT_EQ(written.error().kind, *c.expected.write)
          << context << ": " << written.error().message;
      ASSERT_FALSE(copiedOnto) << context;
      EXPECT_EQ(copiedOnto.error().kind, *c.expected.write) << context;
      // A refusal leaves the entry itself in place rather than removing or replacing it.
      EXPECT_TRUE(fs::exists(fs::symlink_status(path))) << context;
    } else {
      EXPECT_TRUE(written) << context;
      EXPECT_TRUE(copiedOnto) << context;
      // The link stays a link, and the file it leads to now holds the new bytes.
      EXPECT_TRUE(fs::is_symlink(path)) << context;
      EXPECT_EQ(fs::read_symlink(path), before) << context;
      EXPECT_EQ(fileBytes(path), "new bytes") << context;
      // Restored because later cases read the same targets: inside.jpg overwrites real.jpg, yet
      // climbs-inside.jpg and chain.jpg still expect kInside from it.
      writeFile(photos("real.jpg"), std::string(kInside));
      writeFile(photos("sub/deep.jpg"), std::string(kDeep));
    }
    expectOutsideUnchanged(context);
  }

  // A folder link leaving the folder lists nothing.
  const auto listed = listFolder(scope, photos("to-outside-folder"));
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().kind, ErrorKind::Refused);

  // No temporary file is left behind anywhere.
  for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
  }
}

TEST_P(HostileFolder, LocalFileUrlsRefuseLinksOutAndAnswerPipesAtOnce) {
  const auto status = [&](const std::string& name) {
    std::string raw = "/";
    // Each slash becomes %2F so the whole absolute path travels as one encoded segment:
    // /t/photos/inside.jpg becomes /%2Ft%2Fphotos%2Finside.jpg.
    for (const char c : photos(name)) raw += c == '/' ? std::string("%2F") : std::string(1, c);
    return serveLocalFile(raw, scope, "pixlore://localhost").status;
  };
  // Inside links serve with 200, links out or to nothing get 403, and pipes and sockets get 404 at
  // once instead of being opened and waited on.
  EXPECT_EQ(status("inside.jpg"), 200);
  EXPECT_EQ(status("to-secret.jpg"), 403);
  EXPECT_EQ(status("dangling.jpg"), 403);
  EXPECT_EQ(status("pipe.jpg"), 404);
  EXPECT_EQ(status("socket.jpg"), 404);
}

// Every HostileFolder test runs twice, with openat2 and with its absence simulated.
INSTANTIATE_TEST_SUITE_P(Kernel, HostileFolder, ::testing::Values(false, true),
                         [](const auto& info) {
                           return info.param ? "WithoutOpenat2" : "Openat2";
                         });

// The paths include entries of photos/sub addressed directly; every service refuses them just as
// it refuses the other folder, the temporary root and a new file.
TEST(FileServices, PathsOutsideEveryGrantedFolderAreRefused) {
  TempFolder root;
  writeFile(root / "photos/a.jpg", "\xFF\xD8\xFF photo");
  writeFile(root / "photos/sub/b.jpg", "\xFF\xD8\xFF photo");
  writeFile(root / "other/c.jpg", "\xFF\xD8\xFF photo");
  LocalFileScope scope;
  ASSERT_TRUE(scope.grantFolder(root / "photos"));
  for (const std::string& path : {root / "other/c.jpg", root / "photos/sub/b.jpg", root.path(),
                                  root / "other", root / "photos/sub/new.txt"}) {
    // Each refusal must name the path it refused, so the caller can see which one.
    const auto expectRefused = [&](const Error& error, const char* service) {
      EXPECT_EQ(error.kind, ErrorKind::Refused) << service << " " << path;
      EXPECT_NE(error.message.find(path), std::string::npos) << error.message;
    };
    expectRefused(readBytes(scope, path).error(), "readBytes");
    expectRefused(readText(scope, path).error(), "readText");
    expectRefused(listFolder(scope, path).error(), "listFolder");
    expectRefused(writeText(scope, path, "x").error(), "writeText");
    expectRefused(copyFileTo(scope, root / "photos/a.jpg", path).error(), "copyFileTo onto");
    expectRefused(copyFileTo(scope, path, root / "photos/copy.jpg").error(), "copyFileTo from");
    expectRefused(imageTypeOf(scope, path).error(), "imageTypeOf");
  }
  // No refused write or copy created a file, and the other folder's photo is untouched.
  EXPECT_FALSE(fs::exists(root / "photos/sub/new.txt"));
  EXPECT_FALSE(fs::exists(root / "photos/copy.jpg"));
  EXPECT_EQ(fileBytes(root / "other/c.jpg"), "\xFF\xD8\xFF photo");
}

}  // namespace
}  // namespace pixlore
