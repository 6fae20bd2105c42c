#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>

#include "core/http.hpp"

namespace pixlore::gtk {

// The request's Origin header, when it has one (an <img> load sends none).
std::optional<std::string> originHeader(WebKitURISchemeRequest* request);

// Host, local-file and thumbnail requests are answered only while the asking view shows the
// app's page, never a page it was somehow made to show.
bool fromOwnPage(WebKitURISchemeRequest* request, const std::string& pageOrigin);

// Finishes a custom-scheme request with `response` (on the main thread).
void finishRequest(WebKitURISchemeRequest* request, HttpResponse&& response);

// Runs `answer` on a worker thread and finishes `request` with its result back on the
// main context, so slow answers (file reads, dialogs) never stall the window.
void answerOnWorker(WebKitURISchemeRequest* request,
                    std::move_only_function<HttpResponse()> answer);

}  // namespace pixlore::gtk
