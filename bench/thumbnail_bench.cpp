// Host-side figures of grid thumbnails on a folder of camera photos (bench/make-camera-photos.sh):
// the embedded thumbnail (stage 1) and the DCT-scaled decode (stage 2) per photo, one thread,
// then a whole folder through the service's workers. Prints figures; asserts nothing.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "core/file_system.hpp"
#include "core/local_file_scope.hpp"
#include "thumbnails/thumbnail_service.hpp"
#include "thumbnails/thumbnailer.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Wall time since start in fractional milliseconds.
double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// CPU time of the calling thread: the machine is shared, so wall time alone says little.
double threadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  // Seconds and nanoseconds in milliseconds: 2 s and 500,000 ns give 2,000.5 ms.
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Takes a copy so the caller's order is untouched; empty gives 0, and an even count gives the
// upper middle value.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// A photo opened as the thumbnail service opens it, through its folder's handle.
pixlore::Thumbnail thumbnailOf(const pixlore::Handle& folder, const std::string& photo, int size,
                               pixlore::ThumbnailStage stage) {
  // Only the file name goes to openFileBeneath, opened beneath the folder's handle; the full path
  // still goes along to makeThumbnail.
  const std::string name = std::filesystem::path(photo).filename().string();
  pixlore::Result<pixlore::Handle> file = pixlore::openFileBeneath(folder, name, photo);
  // A failed open still yields a Thumbnail, made from an empty Handle; what it then holds is up to
  // makeThumbnail.
  if (!file) return pixlore::makeThumbnail(pixlore::Handle{}, photo, size, stage);
  return pixlore::makeThumbnail(*file, photo, size, stage);
}

// "/" followed by the path with each '/' as %2F, the form the service takes photo paths in.
std::string encoded(const std::string& path) {
  std::string out = "/";
  for (const char c : path) out += c == '/' ? std::string("%2F") : std::string(1, c);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // With no argument the folder defaults to the camera-300 folder under /tmp.
  const std::string folder = argc > 1 ? argv[1] : "/tmp/pixlore-bench/camera-300";
  std::vector<std::string> photos;
  // Only the folder's own entries whose extension is exactly ".jpg"; ".JPG" and subfolders are
  // skipped.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".jpg") photos.push_back(entry.path().string());
  }
  // Sorted, so the first 20 photos, the ones decoded below, are the same in every run.
  std::sort(photos.begin(), photos.end());
  if (photos.empty()) {
    std::fprintf(stderr, "no photos in %s (make them with bench/make-camera-photos.sh)\n",
                 folder.c_str());
    return 1;
  }
  // One handle to the folder, opened once and reused for each photo.
  const pixlore::Result<pixlore::Handle> granted = pixlore::openGrantedFolder(folder);
  if (!granted) {
    std::fprintf(stderr, "%s\n", granted.error().message.c_str());
    return 1;
  }
  std::printf("%zu photos in %s, %u cores\n", photos.size(), folder.c_str(),
              std::thread::hardware_concurrency());

  std::vector<double> embedded;
  std::vector<double> embeddedCpu;
  std::size_t embeddedBytes = 0;
  // Stage 1 for every photo, each timed in wall time and in this thread's CPU time.
  for (const std::string& photo : photos) {
    const double cpuStart = threadCpuMs();
    const auto start = Clock::now();
    const pixlore::Thumbnail thumbnail =
        thumbnailOf(*granted, photo, 256, pixlore::ThumbnailStage::Embedded);
    embedded.push_back(msSince(start));
    embeddedCpu.push_back(threadCpuMs() - cpuStart);
    embeddedBytes += thumbnail.body.size();
  }
  // max_element is dereferenced safely because an empty list has already returned.
  std::printf(
      "stage 1 (embedded), one thread: median %.3f ms wall (max %.3f), %.3f ms CPU per photo; "
      "%.0f bytes on average\n",
      median(embedded), *std::max_element(embedded.begin(), embedded.end()), median(embeddedCpu),
      static_cast<double>(embeddedBytes) / photos.size());

  // Stage 2 costs far more per photo, so at most 20 photos are decoded.
  const std::size_t decodeCount = std::min<std::size_t>(photos.size(), 20);
  // Each size decodes the same photos, so the three lines compare sizes alone.
  for (const int size : {256, 512, 1024}) {
    std::vector<double> decoded;
    std::vector<double> cpu;
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < decodeCount; ++i) {
      const double cpuStart = threadCpuMs();
      const auto start = Clock::now();
      const pixlore::Thumbnail thumbnail =
          thumbnailOf(*granted, photos[i], size, pixlore::ThumbnailStage::Decoded);
      decoded.push_back(msSince(start));
      cpu.push_back(threadCpuMs() - cpuStart);
      bytes += thumbnail.body.size();
    }
    std::printf(
        "stage 2 (decoded) at %4d px, one thread: median %.1f ms wall, %.1f ms CPU per photo "
        "(%zu photos); %.0f bytes on average\n",
        size, median(decoded), median(cpu), decodeCount, static_cast<double>(bytes) / decodeCount);
  }

  pixlore::LocalFileScope scope;
  // The service looks photos up through this scope, which needs the folder granted as the bridge
  // would.
  if (!scope.grantFolder(folder)) return 1;

  // A first screen's batch, as the window asks when a folder opens: the embedded pictures, then,
  // in a new run with nothing in memory, the decoded ones from the shared thumbnail folders.
  {
    // mkdtemp fills in the array in place; both services below share this folder as their
    // shared-thumbnail root.
    char pattern[] = "/tmp/pixlore-bench-shared-XXXXXX";
    const std::string root = mkdtemp(pattern);
    const std::size_t screen = std::min<std::size_t>(photos.size(), 20);
    std::string body;
    // The batch body is the encoded paths of the first screen, one per line.
    for (std::size_t i = 0; i < screen; ++i) body += encoded(photos[i]) + "\n";
    // The promise turns the asynchronous answer into a wait, so the lambda returns the elapsed
    // time and the byte count of the one response.
    const auto batch = [&](pixlore::ThumbnailService& service) {
      std::promise<std::size_t> answered;
      const auto start = Clock::now();
      service.answerBatch("size=240", body, std::nullopt, nullptr,
                          [&answered](pixlore::HttpResponse response) {
                            answered.set_value(response.body.size());
                          });
      const std::size_t bytes = answered.get_future().get();
      return std::pair{msSince(start), bytes};
    };
    {
      pixlore::ThumbnailService service(scope, "pixlore://localhost", 64 << 20, 0, root);
      const auto [ms, bytes] = batch(service);
      std::printf(
          "first screen's batch (%zu photos at 240 px), embedded pictures: %.1f ms, %zu bytes\n",
          screen, ms, bytes);
      // Stage-2 requests for the same photos, so the shared folders get their decoded entries.
      std::vector<std::future<void>> answers;
      for (std::size_t i = 0; i < screen; ++i) {
        auto promise = std::make_shared<std::promise<void>>();
        answers.push_back(promise->get_future());
        service.answer(encoded(photos[i]), "size=240&stage=2", std::nullopt, nullptr,
                       [promise](pixlore::HttpResponse) { promise->set_value(); });
      }
      // Every answer must arrive before polling for the written entries.
      for (auto& answer : answers) answer.wait();
      // Written once the workers are idle.
      const pixlore::SharedThumbnails shared(root);
      const auto written = [&] {
        for (std::size_t i = 0; i < screen; ++i) {
          if (!std::filesystem::exists(shared.entryPath(photos[i], 256))) return false;
        }
        return true;
      };
      // Polls at most 400 times, every 50 ms, about 20 seconds, for each photo's entry at 256 px;
      // the run goes on even if some never appear.
      for (int i = 0; i < 400 && !written(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
    {
      // A new service on the same root: nothing in memory, only what the first one left on disk.
      pixlore::ThumbnailService service(scope, "pixlore://localhost", 64 << 20, 0, root);
      const auto [ms, bytes] = batch(service);
      std::printf("the same batch in a new run, from the shared folders: %.1f ms, %zu bytes\n", ms,
                  bytes);
    }
    // Removes the shared folders so the whole-folder runs below start without them.
    std::filesystem::remove_all(root);
  }

  // The whole folder through the service, as the window asks: every stage 1, then every stage 2.
  for (const pixlore::ThumbnailStage stage :
       {pixlore::ThumbnailStage::Embedded, pixlore::ThumbnailStage::Decoded}) {
    // A fresh service per stage, so the stage-2 run gets nothing from the stage-1 run's memory.
    pixlore::ThumbnailService service(scope, "pixlore://localhost");
    std::vector<std::future<void>> answers;
    // Stage 1 asks "stage=1", the decoded stage "stage=2", both at 256 px.
    const std::string query =
        std::string("size=256&stage=") + (stage == pixlore::ThumbnailStage::Embedded ? "1" : "2");
    const auto start = Clock::now();
    for (const std::string& photo : photos) {
      // The shared_ptr keeps each promise alive inside its callback after this loop pass ends.
      auto promise = std::make_shared<std::promise<void>>();
      answers.push_back(promise->get_future());
      service.answer(encoded(photo), query, std::nullopt, nullptr,
                     [promise](pixlore::HttpResponse) { promise->set_value(); });
    }
    for (auto& answer : answers) answer.wait();
    // msSince runs twice, so the total and the per-photo figure come from slightly different
    // moments.
    std::printf("whole folder, stage %d, service with %u workers: %.0f ms (%.2f ms per photo)\n",
                static_cast<int>(stage), std::thread::hardware_concurrency(), msSince(start),
                msSince(start) / photos.size());
  }
  return 0;
}
