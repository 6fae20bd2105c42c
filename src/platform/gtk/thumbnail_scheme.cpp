#include "platform/gtk/thumbnail_scheme.hpp"

#include <atomic>
#include <memory>
#include <optional>
#include <utility>

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/main_thread.hpp"
#include "platform/gtk/request_answer.hpp"
#include "thumbnails/thumbnail_batch.hpp"
#include "thumbnails/thumbnail_request.hpp"

namespace pixlore::gtk {
namespace {

constexpr const char* kThumbnailScheme = "thumb";

// One request waiting for its thumbnail. WebKit gives no cancellation signal, but when the
// page drops a load (an <img> gone, a fetch aborted) it lets go of the request object: a weak
// reference sees that, and a worker skips the decode nobody waits for any more.
struct PendingThumbnail;
using PendingPtr = std::shared_ptr<PendingThumbnail>;
struct PendingThumbnail {
  WebKitURISchemeRequest* request = nullptr;  // not owned; null once WebKit dropped it
  PendingPtr* weakData = nullptr;             // what the weak reference's notify receives
  std::atomic<bool> dropped = false;
};

void requestFinalized(gpointer data, GObject*) {
  const std::unique_ptr<PendingPtr> holder(static_cast<PendingPtr*>(data));
  (*holder)->dropped = true;
  (*holder)->request = nullptr;
  (*holder)->weakData = nullptr;
}

// On the main thread: finishes the request unless WebKit dropped it meanwhile.
void finishPending(PendingThumbnail& pending, HttpResponse&& response) {
  if (pending.request == nullptr) return;
  WebKitURISchemeRequest* request = std::exchange(pending.request, nullptr);
  g_object_weak_unref(G_OBJECT(request), requestFinalized, pending.weakData);
  std::unique_ptr<PendingPtr>(std::exchange(pending.weakData, nullptr));
  finishRequest(request, std::move(response));
}

// A batch names at most kMaxBatchPhotos photos; a body longer than their longest URL paths is
// no batch.
constexpr std::size_t kMaxBatchBody = kMaxBatchPhotos * 8192;

std::optional<std::string> readBatchBody(GInputStream* stream) {
  std::string body;
  if (stream == nullptr) return body;
  char buffer[16 * 1024];
  for (;;) {
    const gssize n = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr);
    if (n < 0) return std::nullopt;
    if (n == 0) return body;
    body.append(buffer, static_cast<std::size_t>(n));
    if (body.size() > kMaxBatchBody) return std::nullopt;
  }
}

struct SchemeData {
  ThumbnailService* service;
  std::string pageOrigin;
};

void serveThumbnail(WebKitURISchemeRequest* request, gpointer data) {
  const auto* scheme = static_cast<const SchemeData*>(data);
  if (!fromOwnPage(request, scheme->pageOrigin)) {
    finishRequest(request, HttpResponse{403, "text/plain", {}, {}});
    return;
  }

  auto pending = std::make_shared<PendingThumbnail>();
  pending->request = request;
  pending->weakData = std::make_unique<PendingPtr>(pending).release();
  g_object_weak_ref(G_OBJECT(request), requestFinalized, pending->weakData);

  const std::optional<std::string> origin = originHeader(request);
  const std::optional<std::string_view> asking =
      origin ? std::optional<std::string_view>(*origin) : std::nullopt;
  const std::string_view query = queryOf(webkit_uri_scheme_request_get_uri(request));
  auto wanted = [pending] { return !pending->dropped.load(); };
  auto answer = [pending](HttpResponse response) {
    // Direct when already on the main thread (a cached answer), else queued to it.
    runOnMainThread([pending, response = std::move(response)]() mutable {
      finishPending(*pending, std::move(response));
    });
  };
  // A POST is a batch of a screen's first pictures (its body a few lines, read at once).
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (method != nullptr && std::string_view(method) == "POST") {
    GObjectPtr<GInputStream> body(webkit_uri_scheme_request_get_http_body(request));
    const std::optional<std::string> text = readBatchBody(body.get());
    if (!text) {
      answer(HttpResponse{413, "text/plain", {}, {}});
      return;
    }
    scheme->service->answerBatch(query, *text, asking, std::move(wanted), std::move(answer));
    return;
  }
  scheme->service->answer(webkit_uri_scheme_request_get_path(request), query, asking,
                          std::move(wanted), std::move(answer));
}

}  // namespace

void registerThumbnailScheme(WebKitWebContext* context, ThumbnailService& service,
                             const std::string& pageOrigin) {
  // Lives as long as the program: the context keeps calling the handler until it goes.
  auto* data = new SchemeData{&service, pageOrigin};
  webkit_web_context_register_uri_scheme(
      context, kThumbnailScheme, serveThumbnail, data,
      [](gpointer owned) { delete static_cast<SchemeData*>(owned); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kThumbnailScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kThumbnailScheme);
}

}  // namespace pixlore::gtk
