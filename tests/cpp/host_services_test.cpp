#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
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

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::ranges::sort(names);
  return names;
}

// While alive, the process may not write files beyond `bytes`: writes past it fail with
// EFBIG. Root is bound by it too, unlike file permissions.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit saved_{};
  void (*previousHandler_)(int) = nullptr;
};

TEST(ListFolder, AllEntriesInTheFileSystemsOrder) {
  TempFolder dir;
  for (const char* name : {"b.jpg", ".hidden", "a.png", "é.jpg", "zz"}) writeFile(dir / name, "x");
  fs::create_directory(dir / "sub");
  writeFile(dir / "sub/deep.jpg", "not listed");

  std::vector<std::string> expected;  // readdir's order, without "." and ".."
  DIR* stream = ::opendir(dir.path().c_str());
  while (const dirent* entry = ::readdir(stream)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") expected.push_back(name);
  }
  ::closedir(stream);

  for (const std::string& folder : {dir.path(), dir.path() + "/"}) {
    const Result<std::vector<FolderEntry>> entries = listFolder(folder);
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
  const struct {
    std::string name;
    std::string path;
    ErrorKind kind;
  } cases[] = {
      {"missing", dir / "missing", ErrorKind::NotFound},
      {"a file", dir / "file.txt", ErrorKind::NotFound},
      {"through a file", dir / "file.txt/inner", ErrorKind::NotFound},
      {"relative", "relative/folder", ErrorKind::Refused},
      {"parent component", dir / "sub/..", ErrorKind::Refused},
  };
  for (const auto& c : cases) {
    const auto entries = listFolder(c.path);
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
  EXPECT_FALSE(listFolder(dir / "locked"));
  fs::permissions(dir / "locked", fs::perms::owner_all);
}

TEST(ReadText, KeepsTheByteOrderMarkAndRejectsInvalidUtf8) {
  TempFolder dir;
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
    writeFile(dir / "t.txt", c.bytes);
    const Result<std::string> text = readText(dir / "t.txt");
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
  const std::string cases[] = {
      dir / "missing.txt",
      dir.path(),              // a folder
      dir / "file.txt/inner",  // through a file
      "relative.txt",
      dir / "x/../file.txt",  // refused though it exists
  };
  for (const std::string& path : cases) {
    const auto text = readText(path);
    const auto bytes = readBytes(path);
    ASSERT_FALSE(text) << path;
    ASSERT_FALSE(bytes) << path;
    EXPECT_NE(text.error().message.find(path), std::string::npos) << text.error().message;
  }
  EXPECT_EQ(readText(dir / "missing.txt").error().kind, ErrorKind::NotFound);
}

TEST(ReadBytes, ReturnsEveryByte) {
  TempFolder dir;
  std::string bytes;
  for (int i = 0; i < 256 * 40; ++i) bytes.push_back(static_cast<char>(i * 7));
  writeFile(dir / "b.bin", bytes);
  EXPECT_EQ(readBytes(dir / "b.bin"), bytes);
}

TEST(WriteText, CreatesAndReplacesWholeFilesWithoutLeftovers) {
  TempFolder dir;
  ASSERT_TRUE(writeText(dir / "tags", "first, longer content"));
  EXPECT_EQ(fileBytes(dir / "tags"), "first, longer content");
  ASSERT_TRUE(writeText(dir / "tags", "short"));
  EXPECT_EQ(fileBytes(dir / "tags"), "short");
  ASSERT_TRUE(writeText(dir / "tags", ""));
  EXPECT_EQ(fileBytes(dir / "tags"), "");
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"tags"});
}

TEST(WriteText, TheLongestFileNameStillWritesAndCopies) {
  TempFolder dir;
  const std::string name(255, 'n');  // the temporary file beside it must fit the limit too
  ASSERT_TRUE(writeText(dir / name, "text"));
  ASSERT_TRUE(writeText(dir / name, "replaced"));
  EXPECT_EQ(fileBytes(dir / name), "replaced");
  writeFile(dir / "source", "bytes");
  ASSERT_TRUE(copyFileTo(dir / "source", dir / name));
  EXPECT_EQ(fileBytes(dir / name), "bytes");
}

TEST(WriteText, KeepsTheModeOfTheReplacedFileAndWritesThroughLinks) {
  TempFolder dir;
  writeFile(dir / "real", "old");
  fs::permissions(dir / "real",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(dir / "real", dir / "link");
  ASSERT_TRUE(writeText(dir / "link", "new"));
  EXPECT_TRUE(fs::is_symlink(dir / "link"));
  EXPECT_EQ(fileBytes(dir / "real"), "new");
  EXPECT_EQ(fs::status(dir / "real").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(WriteText, AFailedWriteLeavesTheOldFileWhole) {
  TempFolder dir;
  writeFile(dir / "tags", "old content");
  {
    FileSizeLimit limit(4);
    const Result<void> written = writeText(dir / "tags", "new content, longer than the limit");
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().message.find(dir / "tags"), std::string::npos);
  }
  EXPECT_EQ(fileBytes(dir / "tags"), "old content");
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"tags"});
}

TEST(WriteText, FailsWhereNoFileCanBeWritten) {
  TempFolder dir;
  writeFile(dir / "file", "old");
  fs::create_directory(dir / "folder");
  const std::string cases[] = {
      dir / "vanished/tags",  // the folder is gone
      dir / "file/tags",      // a path under a file
      dir / "folder",         // a folder in the way
      "relative/tags",       dir / "folder/../file",
  };
  for (const std::string& path : cases) {
    EXPECT_FALSE(writeText(path, "new")) << path;
  }
  EXPECT_EQ(fileBytes(dir / "file"), "old");
  EXPECT_TRUE(fs::is_directory(dir / "folder"));
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"file", "folder"}));
}

TEST(WriteText, ReadOnlyFolderKeepsTheOldFile) {
  if (runningAsRoot()) GTEST_SKIP() << "root writes into read-only folders";
  TempFolder dir;
  writeFile(dir / "ro/tags", "old");
  fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(writeText(dir / "ro/tags", "new"));
  fs::permissions(dir / "ro", fs::perms::owner_all);
  EXPECT_EQ(fileBytes(dir / "ro/tags"), "old");
}

TEST(CopyFileTo, CopiesAndReplacesAnExistingTarget) {
  TempFolder dir;
  writeFile(dir / "a.jpg", "photo bytes");
  writeFile(dir / "out/a.jpg", "an older, longer file in the way");
  ASSERT_TRUE(copyFileTo(dir / "a.jpg", dir / "out/new.jpg"));
  ASSERT_TRUE(copyFileTo(dir / "a.jpg", dir / "out/a.jpg"));
  EXPECT_EQ(fileBytes(dir / "out/new.jpg"), "photo bytes");
  EXPECT_EQ(fileBytes(dir / "out/a.jpg"), "photo bytes");
  EXPECT_EQ(namesIn(dir / "out"), (std::vector<std::string>{"a.jpg", "new.jpg"}));
}

TEST(CopyFileTo, OntoItselfLeavesTheFileIntact) {
  TempFolder dir;
  writeFile(dir / "a.jpg", "photo bytes");
  fs::create_symlink(dir / "a.jpg", dir / "link.jpg");
  fs::create_hard_link(dir / "a.jpg", dir / "hard.jpg");
  for (const std::string& target : {dir / "a.jpg", dir / "link.jpg", dir / "hard.jpg"}) {
    EXPECT_TRUE(copyFileTo(dir / "a.jpg", target)) << target;
    EXPECT_EQ(fileBytes(dir / "a.jpg"), "photo bytes") << target;
  }
  EXPECT_TRUE(fs::is_symlink(dir / "link.jpg"));
}

TEST(CopyFileTo, AFailedCopyLeavesTheTargetWhole) {
  TempFolder dir;
  writeFile(dir / "big.jpg", std::string(1000, 'n'));
  writeFile(dir / "out/big.jpg", "old target");
  {
    FileSizeLimit limit(100);
    EXPECT_FALSE(copyFileTo(dir / "big.jpg", dir / "out/big.jpg"));
  }
  EXPECT_EQ(fileBytes(dir / "out/big.jpg"), "old target");
  EXPECT_EQ(namesIn(dir / "out"), std::vector<std::string>{"big.jpg"});
}

TEST(CopyFileTo, RefusesAndFailsClearly) {
  TempFolder dir;
  writeFile(dir / "a.jpg", "x");
  fs::create_directory(dir / "folder");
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
  for (const auto& c : cases) {
    const Result<void> copied = copyFileTo(c.source, c.target);
    EXPECT_FALSE(copied) << c.source << " -> " << c.target;
  }
  EXPECT_FALSE(fs::exists(dir / "b.jpg"));
  EXPECT_TRUE(fs::is_directory(dir / "folder"));
  EXPECT_TRUE(fs::is_empty(dir / "folder"));
}

TEST(OsQueries, DescribeThisMachine) {
  EXPECT_EQ(osType(), "Linux");
  EXPECT_EQ(platform(), "linux");
  EXPECT_FALSE(osVersion().empty());
  EXPECT_FALSE(arch().empty());
  EXPECT_TRUE(fs::is_directory(tempDir()));
}

}  // namespace
}  // namespace pixlore
