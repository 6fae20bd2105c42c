/*
 * Tests the file services that go through a LocalFileScope: listing folders, reading text and
 * bytes under size limits, and replacing or copying files whole. Each test grants a temporary
 * folder through Granted, then checks results and error kinds against what the operating system
 * reports directly. Relative paths and paths with a .. component are refused, even where they
 * would name an existing file. FileSizeLimit makes writes fail partway, so the tests can show that
 * a failed write or copy leaves the old file and no temporary file behind. The last tests cover
 * cleanup of stale temporary files, file modes and the machine queries.
 */
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>

#include "core/host_services.hpp"
#include "temp_folder.hpp"

namespace pixlore {
namespace {

namespace fs = std::filesystem;
using testing::fileBytes;
using testing::runningAsRoot;
using testing::TempFolder;
using testing::writeFile;

// Sorted, so tests comparing against it do not depend on directory order.
std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::ranges::sort(names);
  return names;
}

// A scope granting these folders, as picking them in the folder dialog does.
class Granted : public LocalFileScope {
 public:
  // An EXPECT in the constructor fails the test if a folder cannot be granted, while the scope is
  // still built.
  Granted(std::initializer_list<std::string> folders) {
    for (const std::string& folder : folders) EXPECT_TRUE(grantFolder(folder)) << folder;
  }
};

// While alive, the process may not write files beyond `bytes`: writes past it fail with
// EFBIG. Root is bound by it too, unlike file permissions.
class FileSizeLimit {
 public:
  // Lowers only the soft limit and ignores SIGXFSZ. Without that, a write past the limit would
  // raise the signal, whose default action ends the process, instead of failing with EFBIG.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Puts back the saved limit and handler, so later code writes without the limit.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit saved_{};
  void (*previousHandler_)(int) = nullptr;
};

// Hidden names, a non-ASCII name and a subfolder are all listed, but nothing inside the subfolder.
// The order must equal readdir's unsorted order.
TEST(ListFolder, AllEntriesInTheFileSystemsOrder) {
  TempFolder dir;
  for (const char* name : {"b.jpg", ".hidden", "a.png", "é.jpg", "zz"}) writeFile(dir / name, "x");
  fs::create_directory(dir / "sub");
  writeFile(dir / "sub/deep.jpg", "not listed");
  const Granted scope{dir.path()};

  std::vector<std::string> expected;  // readdir's order, without "." and ".."
  DIR* stream = ::opendir(dir.path().c_str());
  while (const dirent* entry = ::readdir(stream)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") expected.push_back(name);
  }
  ::closedir(stream);

  // A trailing slash changes nothing: names and order stay the same, and each entry path is still
  // the folder joined with the name.
  for (const std::string& folder : {dir.path(), dir.path() + "/"}) {
    const Result<std::vector<FolderEntry>> entries = listFolder(scope, folder);
    ASSERT_TRUE(entries) << entries.error().message;
    std::vector<std::string> names;
    for (const FolderEntry& entry : *entries) {
      names.push_back(entry.name);
      EXPECT_EQ(entry.path, dir / entry.name);
    }
    EXPECT_EQ(names, expected);
  }
}

TEST(ListFolder, FailsWhenTheFolderCannotBeListed) {
  TempFolder dir;
  writeFile(dir / "file.txt", "x");
  const Granted scope{dir.path()};
  // A regular file is NotFound as a folder, while a path through a file, a relative path and a ..
  // component are Refused; every message names the path.
  const struct {
    std::string name;
    std::string path;
    ErrorKind kind;
  } cases[] = {
      {"missing", dir / "missing", ErrorKind::NotFound},
      {"a file", dir / "file.txt", ErrorKind::NotFound},
      {"through a file", dir / "file.txt/inner", ErrorKind::Refused},
      {"relative", "relative/folder", ErrorKind::Refused},
      {"parent component", dir / "sub/..", ErrorKind::Refused},
  };
  for (const auto& c : cases) {
    const auto entries = listFolder(scope, c.path);
    ASSERT_FALSE(entries) << c.name;
    EXPECT_EQ(entries.error().kind, c.kind) << c.name;
    EXPECT_NE(entries.error().message.find(c.path), std::string::npos) << entries.error().message;
  }
}

TEST(ListFolder, UnreadableFolder) {
  if (runningAsRoot()) GTEST_SKIP() << "root reads folders whatever their mode";
  TempFolder dir;
  fs::create_directory(dir / "locked");
  fs::permissions(dir / "locked", fs::perms::none);
  const Granted scope{dir.path()};
  EXPECT_FALSE(listFolder(scope, dir / "locked"));
  // Restores the permissions so the temporary folder can be removed afterwards.
  fs::permissions(dir / "locked", fs::perms::owner_all);
}

// readText returns the bytes unchanged, byte order mark included. It fails with a message naming
// UTF-8 for Latin-1, overlong forms, encoded surrogates and a sequence cut off at the end.
TEST(ReadText, KeepsTheByteOrderMarkAndRejectsInvalidUtf8) {
  TempFolder dir;
  const Granted scope{dir.path()};
  const struct {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"{\"a\":1}", true},
      {"\xEF\xBB\xBF{\"a\":1}", true},
      {"caf\xC3\xA9 \xF0\x9F\x93\xB7", true},
      {"caf\xE9", false},       // Latin-1
      {"\xC0\xAF", false},      // overlong
      {"\xED\xB2\x80", false},  // surrogate
      {"ends in \xE2\x82", false},
  };
  for (const auto& c : cases) {
    // The same file is rewritten for each case, so each read sees only that case's bytes.
    writeFile(dir / "t.txt", c.bytes);
    const Result<std::string> text = readText(scope, dir / "t.txt");
    ASSERT_EQ(text.has_value(), c.valid) << ::testing::PrintToString(c.bytes);
    if (text) {
      EXPECT_EQ(*text, c.bytes);
    } else {
      EXPECT_NE(text.error().message.find("UTF-8"), std::string::npos);
    }
  }
}

TEST(ReadFile, MissingUnreadableAndRefusedPaths) {
  TempFolder dir;
  writeFile(dir / "file.txt", "x");
  const Granted scope{dir.path()};
  // Both readers must fail for each path, and readText's message must quote it; only the missing
  // file is checked for NotFound.
  const std::string cases[] = {
      dir / "missing.txt",
      dir.path(),              // a folder
      dir / "file.txt/inner",  // through a file
      "relative.txt",
      dir / "x/../file.txt",  // refused though it exists
  };
  for (const std::string& path : cases) {
    const auto text = readText(scope, path);
    const auto bytes = readBytes(scope, path);
    ASSERT_FALSE(text) << path;
    ASSERT_FALSE(bytes) << path;
    EXPECT_NE(text.error().message.find(path), std::string::npos) << text.error().message;
  }
  EXPECT_EQ(readText(scope, dir / "missing.txt").error().kind, ErrorKind::NotFound);
}

TEST(ReadBytes, ReturnsEveryByte) {
  TempFolder dir;
  std::string bytes;
  // Since 7 is odd, i*7 mod 256 runs through all 256 byte values in each block of 256, so the
  // 10240 bytes include zeros and every high byte.
  for (int i = 0; i < 256 * 40; ++i) bytes.push_back(static_cast<char>(i * 7));
  writeFile(dir / "b.bin", bytes);
  const Granted scope{dir.path()};
  EXPECT_EQ(readBytes(scope, dir / "b.bin"), bytes);
}

// A file of `size` bytes that takes no room on disk.
void makeSparse(const std::string& path, std::uint64_t size) {
  writeFile(path, "");
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0) << path;
}

// readText takes files up to kReadTextLimit inclusive, and readBytes takes a file one byte past
// that, so kReadBytesLimit is larger; 20ull << 30 is 20 GiB. Refusals are TooLarge, with a message
// that starts with the path.
TEST(ReadFile, AFileOverTheCommandsLimitIsRefusedBeforeItIsRead) {
  TempFolder dir;
  const Granted scope{dir.path()};
  const struct {
    const char* name;
    std::uint64_t size;
    bool text, bytes;  // whether readText and readBytes take it
  } cases[] = {
      {"at-text-limit.pixlore", kReadTextLimit, true, true},
      {"over-text-limit.pixlore", kReadTextLimit + 1, false, true},
      {"over-bytes-limit.jpg", kReadBytesLimit + 1, false, false},
      {"sparse-20-GB.xmp", 20ull << 30, false, false},
  };
  const auto started = std::chrono::steady_clock::now();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    makeSparse(dir / c.name, c.size);
    const Result<std::string> text = readText(scope, dir / c.name);
    ASSERT_EQ(text.has_value(), c.text);
    if (!c.text) {
      EXPECT_EQ(text.error().kind, ErrorKind::TooLarge);
      EXPECT_TRUE(text.error().message.starts_with(dir / c.name)) << text.error().message;
      EXPECT_NE(text.error().message.find("too large"), std::string::npos);
    }
    // Only where the whole file is small enough to hold in a test.
    if (c.size > kReadTextLimit) {
      const Result<std::string> bytes = readBytes(scope, dir / c.name);
      ASSERT_EQ(bytes.has_value(), c.bytes);
      if (!c.bytes) EXPECT_EQ(bytes.error().kind, ErrorKind::TooLarge);
    }
  }
  // The refusals read nothing: what time there is goes to the files within the limits.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
}

// A 100-byte file fails with limit 99 and passes with 100 and 101, so the limit is inclusive.
TEST(ReadToEnd, TakesAFileOfTheLimitAndNotAByteMore) {
  TempFolder dir;
  writeFile(dir / "f", std::string(100, 'x'));
  const Result<Handle> folder = openGrantedFolder(dir.path());
  ASSERT_TRUE(folder);
  for (const std::uint64_t limit : {99u, 100u, 101u}) {
    // Each limit gets its own handle, so no pass depends on where an earlier read left the
    // previous one.
    Result<Handle> file = openFileBeneath(*folder, "f", dir / "f");
    ASSERT_TRUE(file);
    const Result<std::string> read = readToEnd(*file, dir / "f", limit);
    ASSERT_EQ(read.has_value(), limit >= 100) << limit;
    if (read)
      EXPECT_EQ(read->size(), 100u);
    else
      EXPECT_EQ(read.error().kind, ErrorKind::TooLarge);
  }
}

// Shrinking the content from 21 bytes to 5 and then 0 shows the file is replaced whole rather than
// overwritten in place. The final listing shows no temporary file was left.
TEST(WriteText, CreatesAndReplacesWholeFilesWithoutLeftovers) {
  TempFolder dir;
  const Granted scope{dir.path()};
  ASSERT_TRUE(writeText(scope, dir / "tags", "first, longer content"));
  EXPECT_EQ(fileBytes(dir / "tags"), "first, longer content");
  ASSERT_TRUE(writeText(scope, dir / "tags", "short"));
  EXPECT_EQ(fileBytes(dir / "tags"), "short");
  ASSERT_TRUE(writeText(scope, dir / "tags", ""));
  EXPECT_EQ(fileBytes(dir / "tags"), "");
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"tags"});
}

TEST(WriteText, TheLongestFileNameStillWritesAndCopies) {
  TempFolder dir;
  const Granted scope{dir.path()};
  const std::string name(255, 'n');  // the temporary file beside it must fit the limit too
  ASSERT_TRUE(writeText(scope, dir / name, "text"));
  ASSERT_TRUE(writeText(scope, dir / name, "replaced"));
  EXPECT_EQ(fileBytes(dir / name), "replaced");
  writeFile(dir / "source", "bytes");
  ASSERT_TRUE(copyFileTo(scope, dir / "source", dir / name));
  EXPECT_EQ(fileBytes(dir / name), "bytes");
}

// The replaced file keeps mode 0640. Writing through the symlink changes the file it points to,
// while the link itself stays a link.
TEST(WriteText, KeepsTheModeOfTheReplacedFileAndWritesThroughLinks) {
  TempFolder dir;
  writeFile(dir / "real", "old");
  fs::permissions(dir / "real",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("real", dir / "link");
  const Granted scope{dir.path()};
  ASSERT_TRUE(writeText(scope, dir / "link", "new"));
  EXPECT_TRUE(fs::is_symlink(dir / "link"));
  EXPECT_EQ(fileBytes(dir / "real"), "new");
  EXPECT_EQ(fs::status(dir / "real").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(WriteText, AFailedWriteLeavesTheOldFileWhole) {
  TempFolder dir;
  const Granted scope{dir.path()};
  writeFile(dir / "tags", "old content");
  {
    // A 4-byte limit makes the write fail partway; the inner scope lifts the limit before the
    // checks and the folder cleanup.
    FileSizeLimit limit(4);
    const Result<void> written =
        writeText(scope, dir / "tags", "new content, longer than the limit");
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().message.find(dir / "tags"), std::string::npos);
  }
  // The old content and a listing of only tags show that nothing of the failed write remains.
  EXPECT_EQ(fileBytes(dir / "tags"), "old content");
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"tags"});
}

TEST(WriteText, FailsWhereNoFileCanBeWritten) {
  TempFolder dir;
  writeFile(dir / "file", "old");
  fs::create_directory(dir / "folder");
  const Granted scope{dir.path()};
  // The cases are a missing parent folder, a parent that is a file, a folder at the target path, a
  // relative path and a .. path. Afterwards, the existing file, the folder and the listing must be
  // untouched.
  const std::string cases[] = {
      dir / "vanished/tags",  // the folder is gone
      dir / "file/tags",      // a path under a file
      dir / "folder",         // a folder in the way
      "relative/tags",       dir / "folder/../file",
  };
  for (const std::string& path : cases) {
    EXPECT_FALSE(writeText(scope, path, "new")) << path;
  }
  EXPECT_EQ(fileBytes(dir / "file"), "old");
  EXPECT_TRUE(fs::is_directory(dir / "folder"));
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"file", "folder"}));
}

TEST(WriteText, ReadOnlyFolderKeepsTheOldFile) {
  if (runningAsRoot()) GTEST_SKIP() << "root writes into read-only folders";
  TempFolder dir;
  writeFile(dir / "ro/tags", "old");
  // Read and search only, so the folder can be listed, but no file can be created or renamed in
  // it.
  fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  const Granted scope{dir / "ro"};
  EXPECT_FALSE(writeText(scope, dir / "ro/tags", "new"));
  // Write permission comes back before the check so the temporary folder can be cleaned up.
  fs::permissions(dir / "ro", fs::perms::owner_all);
  EXPECT_EQ(fileBytes(dir / "ro/tags"), "old");
}

TEST(CopyFileTo, CopiesAndReplacesAnExistingTarget) {
  TempFolder dir;
  writeFile(dir / "a.jpg", "photo bytes");
  writeFile(dir / "out/a.jpg", "an older, longer file in the way");
  // Both the source's folder and the target's folder are granted. The second copy replaces a
  // longer file, and the listing shows no leftovers.
  const Granted scope{dir.path(), dir / "out"};
  ASSERT_TRUE(copyFileTo(scope, dir / "a.jpg", dir / "out/new.jpg"));
  ASSERT_TRUE(copyFileTo(scope, dir / "a.jpg", dir / "out/a.jpg"));
  EXPECT_EQ(fileBytes(dir / "out/new.jpg"), "photo bytes");
  EXPECT_EQ(fileBytes(dir / "out/a.jpg"), "photo bytes");
  EXPECT_EQ(namesIn(dir / "out"), (std::vector<std::string>{"a.jpg", "new.jpg"}));
}

TEST(CopyFileTo, OntoItselfLeavesTheFileIntact) {
  TempFolder dir;
  writeFile(dir / "a.jpg", "photo bytes");
  fs::create_symlink("a.jpg", dir / "link.jpg");
  fs::create_hard_link(dir / "a.jpg", dir / "hard.jpg");
  const Granted scope{dir.path()};
  // The same file is reached by its own path, a symlink and a hard link. Each copy must succeed
  // without truncating the source, and the symlink must survive as a link.
  for (const std::string& target : {dir / "a.jpg", dir / "link.jpg", dir / "hard.jpg"}) {
    EXPECT_TRUE(copyFileTo(scope, dir / "a.jpg", target)) << target;
    EXPECT_EQ(fileBytes(dir / "a.jpg"), "photo bytes") << target;
  }
  EXPECT_TRUE(fs::is_symlink(dir / "link.jpg"));
}

TEST(CopyFileTo, AFailedCopyLeavesTheTargetWhole) {
  TempFolder dir;
  writeFile(dir / "big.jpg", std::string(1000, 'n'));
  writeFile(dir / "out/big.jpg", "old target");
  const Granted scope{dir.path(), dir / "out"};
  {
    // A 100-byte limit under a 1000-byte source makes the copy fail partway; the old target and
    // the listing must stay as they were.
    FileSizeLimit limit(100);
    EXPECT_FALSE(copyFileTo(scope, dir / "big.jpg", dir / "out/big.jpg"));
  }
  EXPECT_EQ(fileBytes(dir / "out/big.jpg"), "old target");
  EXPECT_EQ(namesIn(dir / "out"), std::vector<std::string>{"big.jpg"});
}

TEST(CopyFileTo, RefusesAndFailsClearly) {
  TempFolder dir;
  writeFile(dir / "a.jpg", "x");
  fs::create_directory(dir / "folder");
  const Granted scope{dir.path()};
  const struct {
    std::string source;
    std::string target;
  } cases[] = {
      {dir / "missing.jpg", dir / "b.jpg"},
      {dir / "folder", dir / "b.jpg"},
      {dir / "a.jpg", dir / "vanished/b.jpg"},
      {dir / "a.jpg", dir / "folder"},
      {"a.jpg", dir / "b.jpg"},
      {dir / "a.jpg", dir / "folder/../b.jpg"},
  };
  // The cases are a missing source, a folder as source, a missing target folder, a folder as
  // target, a relative source and a .. target. None may create b.jpg or put anything in the
  // folder.
  for (const auto& c : cases) {
    const Result<void> copied = copyFileTo(scope, c.source, c.target);
    EXPECT_FALSE(copied) << c.source << " -> " << c.target;
  }
  EXPECT_FALSE(fs::exists(dir / "b.jpg"));
  EXPECT_TRUE(fs::is_directory(dir / "folder"));
  EXPECT_TRUE(fs::is_empty(dir / "folder"));
}

TEST(CopyFileTo, NewFilesTakeTheDefaultModeAndReplacedOnesKeepTheirsWithoutExecuteBits) {
  TempFolder dir;
  // A fixed umask of 022 makes the expected default mode 0644 for new files, whatever the runner's
  // umask.
  const mode_t savedMask = ::umask(022);
  writeFile(dir / "source.jpg", "bytes");
  fs::permissions(dir / "source.jpg", fs::perms::all);  // 0777: never passed on
  writeFile(dir / "private.jpg", "old");
  fs::permissions(dir / "private.jpg", fs::perms::owner_read | fs::perms::owner_write);
  writeFile(dir / "script.jpg", "old");
  // This gives 0751 in total; a replaced file keeps its mode minus the execute bits, giving 0640.
  fs::permissions(dir / "script.jpg", fs::perms::owner_all | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_exec);
  const Granted scope{dir.path()};
  const auto modeOf = [&](const std::string& name) {
    struct stat info {};
    ::stat((dir / name).c_str(), &info);
    // 07777 drops the file type bits, keeping the permissions plus setuid, setgid and sticky.
    return info.st_mode & 07777;
  };
  ASSERT_TRUE(copyFileTo(scope, dir / "source.jpg", dir / "new.jpg"));
  ASSERT_TRUE(copyFileTo(scope, dir / "source.jpg", dir / "private.jpg"));
  ASSERT_TRUE(copyFileTo(scope, dir / "source.jpg", dir / "script.jpg"));
  // The umask is restored only after this last write, so 022 governs every file the test creates.
  ASSERT_TRUE(writeText(scope, dir / "tags", "{}"));
  ::umask(savedMask);
  EXPECT_EQ(modeOf("new.jpg"), 0644u);
  EXPECT_EQ(modeOf("private.jpg"), 0600u);
  EXPECT_EQ(modeOf("script.jpg"), 0640u);
  EXPECT_EQ(modeOf("tags"), 0644u);
  EXPECT_EQ(fileBytes(dir / "script.jpg"), "bytes");
}

TEST(ListFolder, RemovesOurTemporaryFilesLeftByAnEarlierRun) {
  TempFolder dir;
  // Sets access and modification time to now minus age. AT_SYMLINK_NOFOLLOW changes the link
  // itself, so the symlink case ages the link and not IMG_1.jpg.
  const auto setAge = [&](const std::string& name, std::chrono::seconds age) {
    const auto when = std::chrono::system_clock::now() - age;
    const timespec times[2] = {
        {std::chrono::system_clock::to_time_t(when), 0},
        {std::chrono::system_clock::to_time_t(when), 0},
    };
    ::utimensat(AT_FDCWD, (dir / name).c_str(), times, AT_SYMLINK_NOFOLLOW);
  };
  // The removed cases share a name made of a dot, a stem, .tmp- and three numeric fields, plus a
  // time in the past. A time an hour ahead is kept as written during this run. Names without the
  // leading dot, with a non-numeric suffix or with only two fields are kept too.
  const struct {
    std::string name;
    std::chrono::seconds age;
    bool kept;
  } cases[] = {
      {".pixlore.tmp-4242-0-123456", std::chrono::hours(1), false},
      {".IMG_1.jpg.tmp-1-17-99", std::chrono::hours(24 * 400), false},
      {".pixlore.tmp-4242-1-123456", -std::chrono::hours(1), true},  // written during this run
      {".pixlore.tmp-backup", std::chrono::hours(1), true},          // not a name of ours
      {"pixlore.tmp-4242-0-123456", std::chrono::hours(1), true},
      {".pixlore.tmp-4242-0", std::chrono::hours(1), true},
      {"IMG_1.jpg", std::chrono::hours(1), true},
  };
  for (const auto& c : cases) {
    writeFile(dir / c.name, "x");
    setAge(c.name, c.age);
  }
  fs::create_symlink("IMG_1.jpg", dir / ".link.tmp-1-2-3");  // only regular files go
  setAge(".link.tmp-1-2-3", std::chrono::hours(1));
  const Granted scope{dir.path()};

  const Result<std::vector<FolderEntry>> entries = listFolder(scope, dir.path());
  ASSERT_TRUE(entries) << entries.error().message;
  std::vector<std::string> listed;
  for (const FolderEntry& entry : *entries) listed.push_back(entry.name);
  std::ranges::sort(listed);
  // The symlink survives and is listed, while removed files are absent from the listing as well as
  // from the disk.
  std::vector<std::string> expected{".link.tmp-1-2-3"};
  for (const auto& c : cases) {
    if (c.kept) expected.push_back(c.name);
    EXPECT_EQ(fs::exists(dir / c.name), c.kept) << c.name;
  }
  std::ranges::sort(expected);
  EXPECT_EQ(listed, expected);
}

TEST(OsQueries, DescribeThisMachine) {
  // These expectations hold only on Linux.
  EXPECT_EQ(osType(), "Linux");
  EXPECT_EQ(platform(), "linux");
  EXPECT_FALSE(osVersion().empty());
  EXPECT_FALSE(arch().empty());
  EXPECT_TRUE(fs::is_directory(tempDir()));
}

}  // namespace
}  // namespace pixlore
