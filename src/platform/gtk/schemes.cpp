/*
 * Serves the page, bridge and local-file schemes from one SchemeServices shared by all three
 * handlers. registerSchemes gives each handler a pointer to the caller's struct with no destroy
 * function, so the struct must outlive the context. Each handler copies what it needs out of the
 * request on the main thread, and answerOnWorker computes the response. The bridge and local-file
 * handlers first answer 403 at once when the asking view isn't showing the app's page.
 */
#include "platform/gtk/schemes.hpp"

#include <optional>
#include <string>
#include <vector>

#include "core/local_files.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/request_answer.hpp"

namespace pixlore::gtk {
namespace {

constexpr const char* kBridgeScheme = "ipc";
constexpr const char* kLocalFileScheme = "asset";

// Reads until end of stream or the first error. On an error the body keeps what was read so far,
// and a null stream gives an empty body.
std::string readAll(GInputStream* stream) {
  std::string body;
  if (!stream) return body;
  char buffer[64 * 1024];
  for (;;) {
    const gssize n = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr);
    if (n <= 0) break;
    body.append(buffer, static_cast<size_t>(n));
  }
  return body;
}

void servePage(WebKitURISchemeRequest* request, gpointer data) {
  const auto* services = static_cast<const SchemeServices*>(data);
  answerOnWorker(request,
                 [services, path = std::string(webkit_uri_scheme_request_get_path(request))] {
                   return serveEmbedded(path, services->files, services->storedPolicy, {});
                 });
}

void serveBridge(WebKitURISchemeRequest* request, gpointer data) {
  const auto* services = static_cast<const SchemeServices*>(data);
  if (!fromOwnPage(request, services->pageOrigin)) {
    // Refusals are finished at once on the main thread, with no worker involved.
    finishRequest(request, HttpResponse{403, "text/plain", {}, {}});
    return;
  }
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  // A missing method is taken as GET. The body stays empty here and is filled on the worker,
  // because reading the stream may block.
  BridgeRequest asked{method ? method : "GET",
                      webkit_uri_scheme_request_get_path(request),
                      {},
                      originHeader(request)};
  GObjectPtr<GInputStream> body(webkit_uri_scheme_request_get_http_body(request));
  // The stream moves into the closure, so it is read only on the worker.
  answerOnWorker(request, [services, asked = std::move(asked), body = std::move(body)]() mutable {
    asked.body = readAll(body.get());
    return services->bridge->handle(asked);
  });
}

void serveLocal(WebKitURISchemeRequest* request, gpointer data) {
  const auto* services = static_cast<const SchemeServices*>(data);
  if (!fromOwnPage(request, services->pageOrigin)) {
    finishRequest(request, HttpResponse{403, "text/plain", {}, {}});
    return;
  }
  answerOnWorker(
      request, [services, path = std::string(webkit_uri_scheme_request_get_path(request)),
                origin = originHeader(request)] {
        // The view points into the optional string captured by the closure, which lives as long as
        // this call.
        return serveLocalFile(path, *services->scope, services->pageOrigin,
                              origin ? std::optional<std::string_view>(*origin) : std::nullopt);
      });
}

}  // namespace

void registerSchemes(WebKitWebContext* context, const SchemeServices& services) {
  // The const_cast only fits the pointer into gpointer; every handler reads it back as const.
  auto* data = const_cast<SchemeServices*>(&services);
  webkit_web_context_register_uri_scheme(context, services.pageScheme.c_str(), servePage, data,
                                         nullptr);
  webkit_web_context_register_uri_scheme(context, kBridgeScheme, serveBridge, data, nullptr);
  webkit_web_context_register_uri_scheme(context, kLocalFileScheme, serveLocal, data, nullptr);

  // Top-level loads of a custom scheme need it CORS-enabled; secure keeps the page a secure
  // context (clipboard) and its fetches free of mixed-content blocking.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // The c_str pointer stays valid only while `services` does, which its required lifetime already
  // covers.
  for (const char* scheme : {services.pageScheme.c_str(), kBridgeScheme, kLocalFileScheme}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }
}

}  // namespace pixlore::gtk
