#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <future>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "thumbnails/thumbnail_service.hpp"

namespace pixlore::testing {

inline constexpr std::string_view kOrigin = "pixlore://localhost";

// A path as the page writes it in a thumbnail URL.
inline std::string encodedPath(const std::string& path) {
  std::string out = "/";
  for (const char c : path)
    out += c == '/' ? std::string("%2F") : c == ' ' ? "%20" : c == '#' ? "%23" : std::string(1, c);
  return out;
}

// Waits for the service's answer, which may come from a worker thread.
inline HttpResponse ask(ThumbnailService& service, const std::string& rawPath,
                        const std::string& query,
                        std::optional<std::string_view> origin = std::nullopt) {
  auto promise = std::make_shared<std::promise<HttpResponse>>();
  std::future<HttpResponse> future = promise->get_future();
  service.answer(rawPath, query, origin, nullptr,
                 [promise](HttpResponse response) { promise->set_value(std::move(response)); });
  return future.get();
}

// The batch as the page reads it: one line and one picture a photo.
struct BatchRead {
  int status = 0;
  std::vector<std::string> lines;  // without the length
  std::vector<std::string> pictures;
};

// Posts the raw paths as the page does and reads the answer back.
inline BatchRead askBatch(ThumbnailService& service, const std::vector<std::string>& rawPaths,
                          const std::string& query,
                          std::optional<std::string_view> origin = std::nullopt) {
  std::string body;
  for (const std::string& raw : rawPaths) body += raw + "\n";
  auto promise = std::make_shared<std::promise<HttpResponse>>();
  std::future<HttpResponse> future = promise->get_future();
  service.answerBatch(query, body, origin, nullptr, [promise](HttpResponse response) {
    promise->set_value(std::move(response));
  });
  const HttpResponse response = future.get();
  BatchRead read{response.status, {}, {}};
  const std::size_t end = response.body.find("\n\n");
  if (response.status != 200 || end == std::string::npos) return read;
  EXPECT_EQ(response.header("Access-Control-Allow-Origin"), kOrigin);
  std::size_t at = end + 2;
  std::istringstream head(response.body.substr(0, end));
  for (std::string line; std::getline(head, line);) {
    const std::size_t cut = line.rfind(' ');
    read.lines.push_back(line.substr(0, cut));
    const std::size_t length = std::stoul(line.substr(cut + 1));
    read.pictures.push_back(response.body.substr(at, length));
    at += length;
  }
  EXPECT_EQ(at, response.body.size());
  return read;
}

}  // namespace pixlore::testing
