/*
 * Checks the embedding pieces: the SHA-256, Base64 and inline-script helpers against fixed inputs,
 * the generated table built from the fixture folder, and the embed tool run as a separate process.
 * The table test compares every embedded path and decompressed body with the files on disk. It
 * then follows the recorded page hashes into the policy header that serveEmbedded sends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "core/brotli.hpp"
#include "core/embedded_site.hpp"
#include "embed/base64.hpp"
#include "embed/script_hashes.hpp"
#include "embed/sha256.hpp"
#include "temp_folder.hpp"

namespace pixlore {
namespace {

namespace fs = std::filesystem;
using testing::fileBytes;
using testing::TempFolder;
using testing::writeFile;

// Lowercase hex, high nibble first: the byte 0xAB becomes "ab".
std::string hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const std::uint8_t b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

// The 56-byte case needs a second block, since 56 bytes plus the 0x80 marker and the 8-byte length
// exceed 64.
TEST(Sha256, KnownDigests) {
  const struct {
    std::string input;
    std::string_view digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hex(embed::sha256(c.input)), c.digest) << c.input.size() << " bytes";
  }
}

// Inputs of one to six bytes cover every remainder mod 3: one leftover byte gives two pad
// characters, two leftover bytes give one.
TEST(Base64, Rfc4648Vectors) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xFB\xFF", "+/8="},
  };
  for (const auto& [input, encoded] : cases) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(input.data());
    EXPECT_EQ(embed::base64({data, input.size()}), encoded) << input;
  }
}

// An external script counts with empty text, and tag names match in any case. A script inside a
// comment is skipped, and a quoted '>' does not end the tag. <scripts> and <noscript> are other
// elements. The body ends at the first closing script tag, and an unclosed script runs to the end
// of the input.
TEST(ScriptHashes, FindsEachScriptElementsInlineText) {
  const struct {
    std::string html;
    std::vector<std::string> scripts;
  } cases[] = {
      {"<script type=\"module\" src=\"./a.js\"></script>", {""}},
      {"<SCRIPT>a()</SCRIPT ><script>b()</script>", {"a()", "b()"}},
      {"<!-- <script>hidden()</script> --><script>shown()</script>", {"shown()"}},
      {"<script data-x=\"a>b\" data-y='c>d'>t()</script>", {"t()"}},
      {"<scripts>no</scripts><noscript>no</noscript>", {}},
      {"<script>if (a<b) x('</scr'+'ipt>')</script>", {"if (a<b) x('</scr'+'ipt>')"}},
      {"<script>never closed", {"never closed"}},
      {"<p>no scripts</p>", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(embed::inlineScripts(c.html), c.scripts) << c.html;
  }
}

TEST(ScriptHashes, HashesTheTextAsTheWebViewSeesIt) {
  // The source form is the Base64 digest after sha256-, in single quotes.
  EXPECT_EQ(embed::hashSource(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
  EXPECT_EQ(embed::hashSource("alert(1)"), "'sha256-bhHHL3z2vDgxUt0W3dWQOrprscmda2Y5pLsLg4GF+pI='");
  // The HTML parser turns CR LF and lone CR into LF before the policy sees the text.
  EXPECT_EQ(embed::hashSource("a\r\nb\r"), embed::hashSource("a\nb\n"));
  EXPECT_EQ(embed::hashSource("a\nb\n"), "'sha256-kRFp3arxRq/1OfWMJsSJrzuJLf8P4oPBwmTGWuWqWaI='");
}

// The fixture folder went through pixlore-embed and the compiler into this test's table.
TEST(EmbeddedTable, HoldsEveryFixtureFileWithItsPageHashes) {
  // PIXLORE_FIXTURE_SITE comes from the build; both lists hold relative paths and are sorted so
  // directory order does not matter.
  const fs::path root = PIXLORE_FIXTURE_SITE;
  std::vector<std::string> onDisk;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) onDisk.push_back(entry.path().lexically_relative(root).string());
  }
  std::ranges::sort(onDisk);

  std::vector<std::string> embedded;
  for (const EmbeddedFile& file : embeddedFiles()) {
    embedded.emplace_back(file.path);
    const Result<std::string> bytes = brotliDecompress(file.brotli);
    ASSERT_TRUE(bytes) << file.path;
    EXPECT_EQ(*bytes, fileBytes(root / file.path)) << file.path;
    if (!file.path.ends_with(".html")) EXPECT_TRUE(file.scriptHashes.empty()) << file.path;
  }
  std::ranges::sort(embedded);
  EXPECT_EQ(embedded, onDisk);

  // An absent path yields the list {"missing"}, so it fails the comparison instead of matching an
  // empty hash list.
  const auto hashesOf = [](std::string_view path) {
    for (const EmbeddedFile& file : embeddedFiles()) {
      if (file.path == path) {
        return std::vector<std::string>(file.scriptHashes.begin(), file.scriptHashes.end());
      }
    }
    return std::vector<std::string>{"missing"};
  };
  // These are the same two hashes the test above expects for empty text and for alert(1).
  EXPECT_EQ(hashesOf("index.html"),
            (std::vector<std::string>{"'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='",
                                      "'sha256-bhHHL3z2vDgxUt0W3dWQOrprscmda2Y5pLsLg4GF+pI='"}));
  EXPECT_EQ(hashesOf("docs/index.html"),
            std::vector<std::string>{"'sha256-VFrdBa/c7HUah7N3AIuKqvlrWqf3bYrZRL7PWDFBxNI='"});

  // "/docs" resolves to docs/index.html, so the header adds that page's one hash.
  const HttpResponse page = serveEmbedded("/docs", embeddedFiles(), kStoredPolicy, {});
  EXPECT_EQ(page.header("Content-Security-Policy"),
            "default-src: 'self'; media-src 'self' asset:; "
            "script-src 'self' 'sha256-VFrdBa/c7HUah7N3AIuKqvlrWqf3bYrZRL7PWDFBxNI='");
}

// Single quotes keep spaces in the paths intact for the shell; a nonzero return means the tool
// failed.
int runTool(const std::string& input, const std::string& output) {
  const std::string command =
      std::string("'") + PIXLORE_EMBED_TOOL + "' '" + input + "' '" + output + "' 2>/dev/null";
  return std::system(command.c_str());
}

TEST(EmbedTool, RefusesAFolderWithoutEntryPageAndWritesNothing) {
  TempFolder dir;
  writeFile(dir / "site/assets/a.js", "x");
  EXPECT_NE(runTool(dir / "site", dir / "out.cpp"), 0);
  EXPECT_NE(runTool(dir / "missing", dir / "out.cpp"), 0);
  EXPECT_FALSE(fs::exists(dir / "out.cpp"));
}

TEST(EmbedTool, KeepsAPreviousTableWhenItFails) {
  TempFolder dir;
  writeFile(dir / "site/index.html", "<script>alert(1)</script>");
  // Once the entry page is gone, the second run must fail and leave the first run's table byte for
  // byte.
  ASSERT_EQ(runTool(dir / "site", dir / "out.cpp"), 0);
  const std::string table = fileBytes(dir / "out.cpp");
  EXPECT_NE(table.find("'sha256-bhHHL3z2vDgxUt0W3dWQOrprscmda2Y5pLsLg4GF+pI='"), std::string::npos);

  fs::remove(dir / "site/index.html");
  EXPECT_NE(runTool(dir / "site", dir / "out.cpp"), 0);
  EXPECT_EQ(fileBytes(dir / "out.cpp"), table);
}

}  // namespace
}  // namespace pixlore
