#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>

#include "core/bridge.hpp"
#include "core/json_bytes.hpp"
#include "temp_folder.hpp"

namespace pixlore {
namespace {

using nlohmann::json;
using testing::fileBytes;
using testing::TempFolder;
using testing::writeFile;

// Also given to Bridge as the app's origin at 571, so this is the origin every answer must echo in
// Access-Control-Allow-Origin.
constexpr std::string_view kOrigin = "pixlore://localhost";

// Desktop answers scripted by the test; the dialog's choice is set beforehand.
class ScriptedDesktop : public Desktop {
 public:
  // Records the start folder so a test can check how defaultPath reached the dialog.
  Result<std::optional<std::string>> pickFolder(const std::string& startFolder) override {
    pickedFrom = startFolder;
    return choice;
  }
  Result<void> openWithDefaultApp(const std::string& path,
                                  const std::string& contentType) override {
    opened = path;
    openedAs = contentType;
    return openResult;
  }
  std::string documentsFolder() override { return "/home/user/Documents"; }

  // An empty optional is a cancelled dialog, which the bridge answers with JSON null.
  Result<std::optional<std::string>> choice = std::optional<std::string>();
  // Starts as success, so opening answers 200 until a test sets an error.
  Result<void> openResult;
  std::string pickedFrom, opened, openedAs;
};

class BridgeTest : public ::testing::Test {
 protected:
  HttpResponse post(const std::string& command, const std::string& body,
                    std::optional<std::string> origin = std::string(kOrigin)) {
    return bridge.handle({"POST", command, body, std::move(origin)});
  }
  // The answer's JSON, after the checks every answer must pass.
  json jsonOf(const HttpResponse& response) {
    // These checks run on error answers too, so every refusal must carry the CORS header and a
    // JSON body.
    EXPECT_EQ(response.header("Access-Control-Allow-Origin"), kOrigin);
    EXPECT_EQ(response.header("Content-Type"), "application/json");
    return json::parse(response.body);
  }
  std::string errorOf(const HttpResponse& response) {
    return jsonOf(response).at("error").get<std::string>();
  }

  TempFolder dir;
  ScriptedDesktop desktop;
  LocalFileScope scope;
  // The name and version here are what getName and getVersion answer at 620 and 621.
  Bridge bridge{AppInfo{"Pixlore", "0.3.1", "org.pixlore.Pixlore", std::string(kOrigin)}, desktop,
                scope};
};

TEST_F(BridgeTest, RefusedRequestsNameTheCommand) {
  const struct {
    std::string name;
    BridgeRequest request;
    int status;
  } cases[] = {
      {"unknown command", {"POST", "removeFile", "{\"path\":\"/tmp/x\"}", std::nullopt}, 404},
      {"absent family", {"POST", "fetchUrl", "{}", std::nullopt}, 404},
      {"empty command", {"POST", "", "{}", std::nullopt}, 404},
      {"other origin", {"POST", "getName", "{}", "https://evil.example"}, 403},
      {"null origin", {"POST", "getName", "{}", "null"}, 403},
      {"GET", {"GET", "getName", "", std::nullopt}, 405},
      {"body not JSON", {"POST", "readText", "{path:", std::nullopt}, 400},
      {"body not an object", {"POST", "readText", "[\"/tmp/x\"]", std::nullopt}, 400},
      {"missing argument", {"POST", "readText", "{}", std::nullopt}, 400},
      {"mistyped argument", {"POST", "readText", "{\"path\":5}", std::nullopt}, 400},
      {"second argument missing", {"POST", "copyFileTo", "{\"source\":\"/a\"}", std::nullopt}, 400},
      {"empty path to open", {"POST", "openWithDefaultApp", "{\"path\":\"\"}", std::nullopt}, 400},
      {"relative path", {"POST", "listFolder", "{\"path\":\"photos\"}", std::nullopt}, 403},
      {"parent component",
       {"POST", "readBytes", "{\"path\":\"/tmp/../etc/passwd\"}", std::nullopt},
       403},
  };
  for (const auto& c : cases) {
    const HttpResponse response = bridge.handle(c.request);
    EXPECT_EQ(response.status, c.status) << c.name;
    const std::string error = errorOf(response);
    EXPECT_NE(error.find(c.request.command), std::string::npos) << c.name << ": " << error;
  }
  // No refused request reached the desktop.
  EXPECT_TRUE(desktop.opened.empty());
}

TEST_F(BridgeTest, PreflightAnswersWithCorsHeaders) {
  // A preflight from the page's origin gets 204, with POST and the Content-Type header allowed.
  const HttpResponse response = bridge.handle({"OPTIONS", "writeText", "", std::string(kOrigin)});
  EXPECT_EQ(response.status, 204);
  EXPECT_EQ(response.header("Access-Control-Allow-Origin"), kOrigin);
  EXPECT_EQ(response.header("Access-Control-Allow-Methods"), "POST");
  EXPECT_EQ(response.header("Access-Control-Allow-Headers"), "Content-Type");
  // Even the empty 204 answer names a content type.
  EXPECT_FALSE(response.header("Content-Type").empty());
}

TEST_F(BridgeTest, QueriesAnswerJsonValues) {
  const struct {
    std::string command;
    json value;
  } cases[] = {
      {"getName", "Pixlore"},
      {"getVersion", "0.3.1"},
      {"getOsType", "Linux"},
      {"getPlatform", "linux"},
      {"getDocumentsFolder", "/home/user/Documents"},
      {"/getName", "Pixlore"},  // the URI path's slash is ignored
  };
  for (const auto& c : cases) {
    // Queries take either an empty body or an empty object.
    for (const std::string body : {"", "{}"}) {
      const HttpResponse response = post(c.command, body, std::nullopt);
      EXPECT_EQ(response.status, 200) << c.command;
      EXPECT_EQ(jsonOf(response), c.value) << c.command;
    }
  }
  // These depend on the machine, so only a non-empty string is required.
  for (const std::string command : {"getOsVersion", "getArch", "getTempDir"}) {
    const json value = jsonOf(post(command, "{}"));
    EXPECT_TRUE(value.is_string() && !value.get<std::string>().empty()) << command;
  }
}

TEST_F(BridgeTest, FileServicesRoundTrip) {
  writeFile(dir / "photos/a.jpg", "jpeg");
  writeFile(dir / "photos/.pixlore", "\xEF\xBB\xBF{}");
  ASSERT_TRUE(scope.grantFolder(dir / "photos"));
  // Both the photos folder and its parent are granted, so copyFileTo can write b.jpg one level up.
  ASSERT_TRUE(scope.grantFolder(dir.path()));

  // The folder's part of the paths comes once; each entry's path is it and the name.
  const json listed = jsonOf(post("listFolder", json{{"path", dir / "photos/"}}.dump()));
  // The prefix keeps the trailing slash as sent. Each name is appended to it as is, and hidden
  // files are listed.
  EXPECT_EQ(listed.at("prefix"), dir / "photos/");
  std::vector<std::string> names = listed.at("names");
  std::ranges::sort(names);
  EXPECT_EQ(names, (std::vector<std::string>{".pixlore", "a.jpg"}));

  const HttpResponse text = post("readText", json{{"path", dir / "photos/.pixlore"}}.dump());
  // The byte-order mark comes back as text, not stripped.
  EXPECT_EQ(jsonOf(text), "\xEF\xBB\xBF{}");

  const HttpResponse written =
      post("writeText", json{{"path", dir / "photos/.pixlore"}, {"contents", "{\"é\":1}"}}.dump());
  EXPECT_EQ(written.status, 200);
  // A successful write answers JSON null, and the file holds exactly the UTF-8 bytes sent.
  EXPECT_EQ(jsonOf(written), nullptr);
  EXPECT_EQ(fileBytes(dir / "photos/.pixlore"), "{\"é\":1}");

  const HttpResponse copied =
      post("copyFileTo", json{{"source", dir / "photos/a.jpg"}, {"target", dir / "b.jpg"}}.dump());
  EXPECT_EQ(jsonOf(copied), nullptr);
  EXPECT_EQ(fileBytes(dir / "b.jpg"), "jpeg");
}

TEST_F(BridgeTest, ReadBytesAnswersRawBytes) {
  std::string bytes;
  // i runs to 511 and wraps through char, so each byte value appears twice in the 512 bytes.
  for (int i = 0; i < 512; ++i) bytes.push_back(static_cast<char>(i));
  writeFile(dir / "photo.jpg", bytes);
  ASSERT_TRUE(scope.grantFolder(dir.path()));
  const HttpResponse response = post("readBytes", json{{"path", dir / "photo.jpg"}}.dump());
  EXPECT_EQ(response.status, 200);
  // A raw byte answer is not JSON, yet it still carries the CORS header.
  EXPECT_EQ(response.header("Content-Type"), "application/octet-stream");
  EXPECT_EQ(response.header("Access-Control-Allow-Origin"), kOrigin);
  EXPECT_EQ(response.body, bytes);
}

TEST_F(BridgeTest, ServiceFailuresNameCommandPathAndCause) {
  writeFile(dir / "latin1.txt", "caf\xE9");
  // 20 GB that take no room: refused by its size, without a read.
  writeFile(dir / "huge.pixlore", "");
  // 20ll << 30 is 21474836480 bytes, made sparse by truncate. Both readText and readBytes must
  // answer 413 from the size alone.
  ASSERT_EQ(::truncate((dir / "huge.pixlore").c_str(), 20ll << 30), 0);
  ASSERT_TRUE(scope.grantFolder(dir.path()));
  const struct {
    std::string command;
    json args;
    int status;
    std::string cause;
  } cases[] = {
      {"readText", {{"path", dir / "missing.txt"}}, 404, "No such file or directory"},
      {"readText", {{"path", dir / "latin1.txt"}}, 400, "UTF-8"},
      {"readBytes", {{"path", dir.path()}}, 500, "Is a directory"},
      {"listFolder", {{"path", dir / "missing"}}, 404, "No such file or directory"},
      {"writeText", {{"path", dir / "gone/x"}, {"contents", ""}}, 403, "outside every folder"},
      {"readBytes", {{"path", "/etc/hostname"}}, 403, "outside every folder"},
      {"readText", {{"path", dir / "huge.pixlore"}}, 413, "too large"},
      {"readBytes", {{"path", dir / "huge.pixlore"}}, 413, "too large"},
  };
  for (const auto& c : cases) {
    const HttpResponse response = post(c.command, c.args.dump());
    EXPECT_EQ(response.status, c.status) << c.command;
    const std::string error = errorOf(response);
    const std::string path = c.args.at("path");
    // Every service error starts with the command and the path, then gives the cause, whatever the
    // status.
    EXPECT_TRUE(error.starts_with(c.command + " failed: " + path)) << error;
    EXPECT_NE(error.find(c.cause), std::string::npos) << error;
  }
}

TEST_F(BridgeTest, PickedFolderJoinsTheLocalFileScope) {
  const std::string photo = dir / "photos/a.jpg";
  writeFile(photo, "jpeg");

  // A cancelled dialog answers null and grants nothing.
  desktop.choice = std::optional<std::string>();  // cancelled
  EXPECT_EQ(jsonOf(post("pickFolder", "{\"defaultPath\":\"/home/user\"}")), nullptr);
  EXPECT_EQ(desktop.pickedFrom, "/home/user");
  EXPECT_FALSE(scope.admits(photo));

  desktop.choice = std::optional<std::string>(dir / "photos");
  EXPECT_EQ(jsonOf(post("pickFolder", "{\"defaultPath\":null}")), dir / "photos");
  // A null defaultPath reaches the dialog as an empty start folder.
  EXPECT_EQ(desktop.pickedFrom, "");
  // The picked folder joins the scope at once, so the photo inside it is admitted.
  EXPECT_TRUE(scope.admits(photo));

  desktop.choice = std::unexpected(Error{ErrorKind::Io, "no display"});
  const HttpResponse failed = post("pickFolder", "{}");
  EXPECT_EQ(failed.status, 500);
  // A desktop failure is a 500 whose text is the command followed by the desktop's message.
  EXPECT_EQ(errorOf(failed), "pickFolder failed: no display");
}

TEST_F(BridgeTest, OpenWithDefaultAppGoesByContentAndStaysInTheScope) {
  writeFile(dir / "photos/a b.jpg", "\xFF\xD8\xFF\xE0 a JPEG");
  writeFile(dir / "photos/IMG_0042.jpg#.jar", "PK\x03\x04 an archive");
  writeFile(dir / "photos/drawing.png", "<?xml version=\"1.0\"?>\n<svg xmlns=\"x\"/>");
  writeFile(dir / "outside.jpg", "\xFF\xD8\xFF\xE0 a JPEG");
  ASSERT_TRUE(scope.grantFolder(dir / "photos"));
  const struct {
    std::string path;
    int status;
    std::string type;  // what the desktop was asked to open it as; empty: not asked
  } cases[] = {
      {dir / "photos/a b.jpg", 200, "image/jpeg"},
      {dir / "photos/drawing.png", 200, "image/svg+xml"},
      {dir / "photos", 200, "inode/directory"},
      {dir / "photos/IMG_0042.jpg#.jar", 403, ""},
      {dir / "outside.jpg", 403, ""},
      {dir.path(), 403, ""},
      {"photos/a b.jpg", 403, ""},
      {dir / "photos/missing.jpg", 404, ""},
  };
  for (const auto& c : cases) {
    // Both fields are cleared each round so a refused case is seen as "desktop not asked".
    desktop.opened.clear();
    desktop.openedAs.clear();
    const HttpResponse response = post("openWithDefaultApp", json{{"path", c.path}}.dump());
    EXPECT_EQ(response.status, c.status) << c.path << ": " << response.body;
    EXPECT_EQ(desktop.openedAs, c.type) << c.path;
    EXPECT_EQ(desktop.opened, c.type.empty() ? "" : c.path);
    // Every failed open names the path in its error.
    if (c.status != 200) EXPECT_NE(errorOf(response).find(c.path), std::string::npos);
  }

  // The desktop's own error text is passed through after the command prefix.
  desktop.openResult = std::unexpected(
      Error{ErrorKind::Unsupported, "/x: no application is set to open image/jpeg"});
  const HttpResponse failed =
      post("openWithDefaultApp", json{{"path", dir / "photos/a b.jpg"}}.dump());
  EXPECT_EQ(failed.status, 500);
  EXPECT_EQ(errorOf(failed),
            "openWithDefaultApp failed: /x: no application is set to open image/jpeg");
}

TEST_F(BridgeTest, ListingCarriesAnyFileNameAsJson) {
  const struct {
    std::string onDisk;
    std::string nameText;  // the name's JSON string in the answer
  } cases[] = {
      {"plain.jpg", R"("plain.jpg")"},
      {"quote\".jpg", R"("quote\".jpg")"},
      {"back\\slash.jpg", R"("back\\slash.jpg")"},
      {"line\nbreak\t.jpg", R"("line\u000abreak\u0009.jpg")"},
      {"\x01"
       "control.jpg",
       R"("\u0001control.jpg")"},
      {"\xC3\xA9t\xC3\xA9 \xF0\x9F\x93\xB7.jpg", "\"\xC3\xA9t\xC3\xA9 \xF0\x9F\x93\xB7.jpg\""},
      {"caf\xE9.jpg", R"("caf\udce9.jpg")"},  // not UTF-8: each byte as its surrogate
  };
  for (const auto& c : cases) {
    // Each case gets its own folder, so the listing holds exactly one name to match.
    TempFolder folder;
    writeFile(folder / c.onDisk, "x");
    ASSERT_TRUE(scope.grantFolder(folder.path()));
    const HttpResponse response = post("listFolder", json{{"path", folder.path()}}.dump());
    ASSERT_EQ(response.status, 200) << c.nameText;
    EXPECT_NE(response.body.find("\"names\":[" + c.nameText + "]"), std::string::npos)
        << response.body;
    const std::optional<json> listed = parseJsonBytes(response.body);
    ASSERT_TRUE(listed && listed->at("names").size() == 1u) << response.body;
    // parseJsonBytes turns the escapes back into the bytes on disk, so the name round-trips.
    EXPECT_EQ(listed->at("names")[0], c.onDisk);
    EXPECT_EQ(listed->at("prefix").get<std::string>() + c.onDisk, folder / c.onDisk);
  }
  ASSERT_TRUE(scope.grantFolder(dir.path()));
  // An empty folder answers an empty names array, and its prefix gains the trailing slash.
  EXPECT_EQ(jsonOf(post("listFolder", json{{"path", dir.path()}}.dump())),
            (json{{"prefix", dir.path() + "/"}, {"names", json::array()}}));
}

// The page sends back the surrogates it got; every file command reaches the same bytes.
TEST_F(BridgeTest, NamesThatAreNotUtf8ReachTheirFilesInEveryCommand) {
  const std::string folder = dir / "d\xE9j\xE0";
  const std::string folderText = dir.path() + R"(/d\udce9j\udce0)";
  writeFile(folder + "/caf\xE9.jpg", "\xFF\xD8\xFF\xE0 latin-1 photo");
  writeFile(folder + "/caf\xE9.txt", "text");
  const auto body = [](std::initializer_list<std::pair<const char*, std::string>> args) {
    std::string out = "{";
    for (const auto& [name, text] : args) {
      if (out.size() > 1) out += ',';
      out += std::string("\"") + name + "\":\"" + text + "\"";
    }
    return out + "}";
  };

  desktop.choice = std::optional<std::string>(folder);
  const HttpResponse picked = post("pickFolder", "{}");
  // The picked path comes back escaped, while the scope admits the raw bytes.
  EXPECT_EQ(picked.body, "\"" + folderText + "\"");
  EXPECT_TRUE(scope.admits(folder + "/caf\xE9.jpg"));

  const HttpResponse listed = post("listFolder", body({{"path", folderText}}));
  ASSERT_EQ(listed.status, 200);
  EXPECT_EQ(parseJsonBytes(listed.body)->at("names").size(), 2u);
  EXPECT_NE(listed.body.find(R"("prefix":")" + folderText + R"(/")"), std::string::npos)
      << listed.body;
  EXPECT_NE(listed.body.find(R"("caf\udce9.jpg")"), std::string::npos) << listed.body;

  const std::string photoText = folderText + R"(/caf\udce9.jpg)";
  EXPECT_EQ(post("readBytes", body({{"path", photoText}})).body, "\xFF\xD8\xFF\xE0 latin-1 photo");
  EXPECT_EQ(jsonOf(post("readText", body({{"path", folderText + R"(/caf\udce9.txt)"}}))), "text");
  EXPECT_EQ(
      post("writeText", body({{"path", folderText + R"(/new\udcff)"}, {"contents", "x"}})).status,
      200);
  EXPECT_EQ(fileBytes(folder + "/new\xFF"), "x");
  EXPECT_EQ(post("copyFileTo",
                 body({{"source", photoText}, {"target", folderText + R"(/copy\udcff.jpg)"}}))
                .status,
            200);
  EXPECT_EQ(fileBytes(folder + "/copy\xFF.jpg"), "\xFF\xD8\xFF\xE0 latin-1 photo");
  EXPECT_EQ(post("openWithDefaultApp", body({{"path", photoText}})).status, 200);
  // The desktop is asked to open the raw bytes, not the escaped text.
  EXPECT_EQ(desktop.opened, folder + "/caf\xE9.jpg");

  // A surrogate that stands for no byte, or one in written text, is refused.
  const struct {
    std::string command, body;
  } refused[] = {
      {"readBytes", body({{"path", dir.path() + R"(/a\udc41)"}})},
      {"readBytes", body({{"path", dir.path() + R"(/a\ud800)"}})},
      {"writeText", body({{"path", dir.path() + "/t.txt"}, {"contents", R"(caf\udce9)"}})},
  };
  for (const auto& c : refused) {
    const HttpResponse response = post(c.command, c.body);
    EXPECT_EQ(response.status, 400) << c.body;
    EXPECT_NE(errorOf(response).find("bad arguments"), std::string::npos) << c.body;
  }
  // The refused write left no file behind.
  EXPECT_FALSE(std::filesystem::exists(dir / "t.txt"));
}

}  // namespace
}  // namespace pixlore
