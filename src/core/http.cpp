/*
 * Answers header queries on an HttpResponse, whose Content-Type sits in its own field and goes out
 * ahead of the other headers.
 */
#include "core/http.hpp"

#include <algorithm>

namespace pixlore {

namespace {

bool sameName(std::string_view a, std::string_view b) {
  // Folds only ASCII A to Z, so "content-type" matches "Content-Type"; names of different lengths
  // never match.
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

std::string_view HttpResponse::header(std::string_view name) const {
  if (sameName(name, "Content-Type")) return contentType;
  for (const auto& [key, value] : headers) {
    if (sameName(key, name)) return value;
  }
  return {};
}

HttpHeaders HttpResponse::sentHeaders() const {
  HttpHeaders sent{{"Content-Type", contentType}};
  sent.insert(sent.end(), headers.begin(), headers.end());
  return sent;
}

}  // namespace pixlore
