// Host-side cost of the bridge's heaviest answers, without the web view:
// listFolder of 10,000 entries (JSON out), readBytes of a 13 MB file and writeText of a tag
// file for 100,000 photos, all through Bridge::handle, plus the 13 MB file through the
// local-file scheme. Prints figures only.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/bridge.hpp"
#include "core/local_files.hpp"

namespace fs = std::filesystem;
using namespace pixlore;

namespace {

// A desktop that shows nothing: pickFolder answers as if cancelled, openWithDefaultApp succeeds
// doing nothing, and the documents folder is the root. listFolder, readBytes and writeText never
// call it.
class NoDesktop : public Desktop {
 public:
  Result<std::optional<std::string>> pickFolder(const std::string&) override {
    return std::optional<std::string>();
  }
  Result<void> openWithDefaultApp(const std::string&, const std::string&) override { return {}; }
  std::string documentsFolder() override { return "/"; }
};

// Median wall time of `runs` calls, in milliseconds.
double medianMs(int runs, const std::function<void()>& call) {
  // runs must be at least 1, or the index below reads an empty vector.
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    call();
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::ranges::sort(times);
  // Sorted, then the middle element: with 21 runs that is index 10; with an even count it would be
  // the upper of the two middle values.
  return times[times.size() / 2];
}

// Any status but 200 ends the benchmark with exit code 1, so a fast failure never shows up as a
// figure.
void check(const HttpResponse& response, const char* what) {
  if (response.status != 200) {
    std::fprintf(stderr, "%s failed: %d %s\n", what, response.status, response.body.c_str());
    std::exit(1);
  }
}

}  // namespace

int main() {
  std::string pattern = (fs::temp_directory_path() / "pixlore-bench-XXXXXX").string();
  // mkdtemp rewrites the trailing XXXXXX in place, so pattern becomes the created folder's path.
  if (!::mkdtemp(pattern.data())) return 1;
  const std::string root = pattern;
  const std::string folder = root + "/photos";
  fs::create_directory(folder);
  // Empty files IMG_100000.jpg to IMG_109999.jpg; with big.jpg the folder holds the 10,001 entries
  // the report names.
  for (int i = 0; i < 10000; ++i) {
    std::ofstream(folder + "/IMG_" + std::to_string(100000 + i) + ".jpg");
  }
  const std::string bigFile = folder + "/big.jpg";
  {
    // 13,000,000 bytes from a fixed seed, so every run writes the same content; each char keeps
    // the low 8 bits of a 32-bit draw.
    std::string bytes(13 * 1000 * 1000, '\0');
    std::mt19937 random(7);
    for (char& c : bytes) c = static_cast<char>(random());
    std::ofstream(bigFile, std::ios::binary) << bytes;
  }

  NoDesktop desktop;
  LocalFileScope scope;
  // The folder must be granted before the bridge may list, read or write in it; a refused grant
  // ends with 1.
  if (!scope.grantFolder(folder)) return 1;
  const AppInfo info{"Pixlore", "0.3.1", "org.pixlore.Pixlore", "pixlore://localhost"};
  const Bridge bridge(info, desktop, scope);

  // The origin equals the page origin, so the bridge's origin check lets it through.
  const BridgeRequest list{"POST", "listFolder", "{\"path\":\"" + folder + "\"}", info.pageOrigin};
  std::size_t jsonBytes = 0;
  // Each run returns the same listing, so keeping the last size is enough.
  const double listMs = medianMs(21, [&] {
    const HttpResponse response = bridge.handle(list);
    check(response, "listFolder");
    jsonBytes = response.body.size();
  });

  const BridgeRequest read{"POST", "readBytes", "{\"path\":\"" + bigFile + "\"}", info.pageOrigin};
  const double megabytes = static_cast<double>(fs::file_size(bigFile)) / 1e6;
  const double readMs = medianMs(11, [&] { check(bridge.handle(read), "readBytes"); });

  std::string assetPath = "/";
  // Each '/' becomes %2F after a leading '/', so "/tmp/x" gives "/%2Ftmp%2Fx": the whole path is
  // one segment.
  for (const char c : bigFile) assetPath += c == '/' ? std::string("%2F") : std::string(1, c);
  const double assetMs =
      medianMs(11, [&] { check(serveLocalFile(assetPath, scope, info.pageOrigin), "asset URL"); });

  // The tag file of 100,000 labelled photos, as the page sends it: escaped inside the JSON body.
  std::string tagFile = "{\"files\":[";
  // Each entry is 52 bytes, plus a comma after the first: 100,000 × 52 + 99,999 + 12 = 5,300,011
  // bytes, printed as 5.3 MB.
  for (int i = 0; i < 100000; ++i) {
    if (i > 0) tagFile += ',';
    tagFile += "{\"name\":\"IMG_" + std::to_string(100000 + i) +
               ".jpg\",\"tags\":[],\"color\":\"f44336\"}";
  }
  tagFile += "]}";
  std::string escaped;
  // Escaping quotes alone suffices here, since the tag text holds no backslashes or control
  // characters.
  for (const char c : tagFile) {
    if (c == '"') escaped += '\\';
    escaped += c;
  }
  // Every run writes the same .pixlore file in the photo folder, replacing it.
  const BridgeRequest write{
      "POST", "writeText",
      "{\"path\":\"" + folder + "/.pixlore\",\"contents\":\"" + escaped + "\"}", info.pageOrigin};
  const double writeMs = medianMs(11, [&] { check(bridge.handle(write), "writeText"); });

  std::printf("listFolder, 10,001 entries via Bridge::handle: %.1f ms median (%zu bytes of JSON)\n",
              listMs, jsonBytes);
  // MB/s is megabytes over seconds: 13 MB in 10 ms gives 1,300 MB/s.
  std::printf("readBytes, %.0f MB via Bridge::handle: %.1f ms median, %.0f MB/s\n", megabytes,
              readMs, megabytes / (readMs / 1000));
  std::printf("asset URL, %.0f MB via serveLocalFile: %.1f ms median, %.0f MB/s\n", megabytes,
              assetMs, megabytes / (assetMs / 1000));
  std::printf("writeText, %.1f MB (100,000 entries) via Bridge::handle: %.1f ms median\n",
              static_cast<double>(tagFile.size()) / 1e6, writeMs);
  std::printf(
      "(host side only, warm page cache; the web view's transfer is measured separately)\n");

  // Removes the temporary folder with all 10,001 files and the tag file.
  fs::remove_all(root);
  return 0;
}
