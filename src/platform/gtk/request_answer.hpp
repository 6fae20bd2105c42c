#pragma once

#include <webkit2/webkit2.h>

#include <functional>

#include "core/http.hpp"

namespace pixlore::gtk {

// Finishes a custom-scheme request with `response` (on the main thread).
void finishRequest(WebKitURISchemeRequest* request, HttpResponse&& response);

// Runs `answer` on a worker thread and finishes `request` with its result back on the
// main context, so slow answers (file reads, dialogs) never stall the window.
void answerOnWorker(WebKitURISchemeRequest* request,
                    std::move_only_function<HttpResponse()> answer);

}  // namespace pixlore::gtk
