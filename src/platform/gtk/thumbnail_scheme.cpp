#include "platform/gtk/thumbnail_scheme.hpp"

#include <atomic>
#include <memory>
#include <optional>
#include <utility>

#include "platform/gtk/main_thread.hpp"
#include "platform/gtk/request_answer.hpp"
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
  scheme->service->answer(
      webkit_uri_scheme_request_get_path(request),
      queryOf(webkit_uri_scheme_request_get_uri(request)),
      origin ? std::optional<std::string_view>(*origin) : std::nullopt,
      [pending] { return !pending->dropped.load(); },
      [pending](HttpResponse response) {
        // Direct when already on the main thread (a cached answer), else queued to it.
        runOnMainThread([pending, response = std::move(response)]() mutable {
          finishPending(*pending, std::move(response));
        });
      });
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
