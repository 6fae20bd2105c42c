// The folder named on the command line: which argument it is, and which paths open.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/bridge.hpp"
#include "core/json_bytes.hpp"
#include "core/start_folder.hpp"
#include "temp_folder.hpp"

namespace pixlore {
namespace {

using testing::runningAsRoot;
using testing::TempFolder;
using testing::writeFile;

// Builds the argv-like list folderArgument takes; args is a copy held by this function, so the
// strings the pointers name stay alive until the call returns.
std::optional<std::string> argumentOf(std::vector<std::string> args) {
  std::vector<char*> pointers;
  for (std::string& arg : args) pointers.push_back(arg.data());
  return folderArgument(pointers);
}

// Options starting with "-" are skipped and the first other argument wins; after "--" even "-card"
// or a second "--" counts as the folder, while "-card" alone is an option and yields none.
TEST(FolderArgument, IsTheFirstArgumentThatIsNotAnOption) {
  const struct {
    std::vector<std::string> args;
    std::optional<std::string> folder;
  } cases[] = {
      {{}, std::nullopt},
      {{"--automation"}, std::nullopt},
      {{"/photos"}, "/photos"},
      {{"--automation", "/photos"}, "/photos"},
      {{"/photos", "--automation"}, "/photos"},
      {{"card 1", "card 2"}, "card 1"},
      {{"--", "-card"}, "-card"},
      {{"--", "--"}, "--"},
      {{"-card"}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(argumentOf(c.args), c.folder) << ::testing::PrintToString(c.args);
  }
}

class StartFolderTest : public ::testing::Test {
 protected:
  // A folder with a subfolder, a plain file and a link to the folder, so cleaning names, rejecting
  // files and following links can all be checked.
  void SetUp() override {
    std::filesystem::create_directory(dir / "card");
    std::filesystem::create_directory(dir / "card/inner");
    writeFile(dir / "photo.jpg", "not a folder");
    std::filesystem::create_directory_symlink(dir / "card", dir / "link");
  }
  // The fully resolved path of a name, links included, for comparison with what checkStartFolder
  // returns.
  std::string real(const std::string& name) {
    return std::filesystem::canonical(dir / name).string();
  }
  TempFolder dir;
};

// Each case reads the given name against a working folder: relative names are joined to it, a
// trailing slash, "." and ".." are resolved, and the result must be the canonical path.
TEST_F(StartFolderTest, AFolderOpensAsItsPlainAbsolutePath) {
  const struct {
    std::string given, working, expected;
  } cases[] = {
      {dir / "card", "/", "card"},
      {dir / "card/", "/", "card"},
      {"card", dir.path(), "card"},
      {"./card/inner/..", dir.path() + "/", "card"},
      {"inner", dir / "card", "card/inner"},
      {dir / "link", "/", "card"},  // a link names the folder it leads to
  };
  for (const auto& c : cases) {
    const Result<std::string> path = checkStartFolder(c.given, c.working);
    ASSERT_TRUE(path) << c.given << ": " << path.error().message;
    EXPECT_EQ(*path, real(c.expected)) << c.given;
  }
}

// "photo.jpg/x" shows that a path passing through a file counts as not a folder rather than as
// missing.
TEST_F(StartFolderTest, WhatIsNotAReadableFolderSaysWhy) {
  const struct {
    std::string given, problem;
  } cases[] = {
      {dir / "photo.jpg", "it is not a folder"},
      {dir / "missing", "it does not exist"},
      {dir / "photo.jpg/x", "it is not a folder"},
      {"", "the name is empty"},
      {"missing", "it does not exist"},
  };
  for (const auto& c : cases) {
    const Result<std::string> path = checkStartFolder(c.given, dir.path());
    ASSERT_FALSE(path) << c.given;
    EXPECT_EQ(path.error().message, c.problem) << c.given;
  }
}

TEST_F(StartFolderTest, AFolderThatCannotBeListedDoesNotOpen) {
  // Permission bits do not stop root, so the check would succeed and the case could not be tested.
  if (runningAsRoot()) GTEST_SKIP() << "root reads every folder";
  // Mode 0300 leaves the owner write and search but not read, so the folder exists and can be
  // entered but not listed.
  ASSERT_EQ(::chmod((dir / "card").c_str(), 0300), 0);
  // The check runs between the two chmod calls, so the mode is restored before an assert can end
  // the test early.
  const Result<std::string> path = checkStartFolder(dir / "card", "/");
  ::chmod((dir / "card").c_str(), 0700);
  ASSERT_FALSE(path);
  EXPECT_EQ(path.error().message, "it cannot be read (permission denied)");
}

// Desktop services the start folder never needs.
class NoDesktop : public Desktop {
 public:
  // Answers as a cancelled picker would: success with no folder.
  Result<std::optional<std::string>> pickFolder(const std::string&) override {
    return std::optional<std::string>();
  }
  Result<void> openWithDefaultApp(const std::string&, const std::string&) override { return {}; }
  std::string documentsFolder() override { return "/"; }
};

// Goes through the whole bridge: the arguments become the start folder, and the page's
// getStartFolder call gets null when none was named, the canonical path when it opened, or the
// given name with the problem when it did not.
TEST_F(StartFolderTest, ThePageLearnsTheFolderOrWhyItDidNotOpen) {
  const auto answer = [&](std::vector<std::string> args) {
    std::vector<char*> pointers;
    for (std::string& arg : args) pointers.push_back(arg.data());
    NoDesktop desktop;
    LocalFileScope scope;
    Bridge bridge{AppInfo{"Pixlore", "0.3.1", "org.pixlore.Pixlore", "pixlore://localhost"},
                  desktop, scope, startFolderFrom(pointers, dir.path())};
    // Every outcome, the failed folder included, comes back with status 200 and the answer as JSON
    // in the body.
    const HttpResponse response = bridge.handle({"POST", "getStartFolder", "{}", std::nullopt});
    EXPECT_EQ(response.status, 200);
    return parseJsonBytes(response.body).value();
  };
  EXPECT_EQ(answer({"--automation"}), nullptr);
  EXPECT_EQ(answer({"card"}), (nlohmann::json{{"path", real("card")}}));
  // A folder whose name is not UTF-8 keeps its bytes, as every path the page gets.
  std::filesystem::create_directory(dir / "d\xE9j\xE0");
  EXPECT_EQ(answer({"d\xE9j\xE0"}), (nlohmann::json{{"path", real("d\xE9j\xE0")}}));
  EXPECT_EQ(answer({"photo.jpg"}),
            (nlohmann::json{{"given", "photo.jpg"}, {"problem", "it is not a folder"}}));
}

}  // namespace
}  // namespace pixlore
