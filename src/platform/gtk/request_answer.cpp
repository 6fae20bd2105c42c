/*
 * Custom-scheme requests are answered off the main thread and finished back on it. answerOnWorker
 * keeps a reference to the request, runs the answer on a worker and turns a thrown exception into
 * a 500. It then hops back through runOnMainThread to finishRequest, which wraps the body in
 * GBytes and builds WebKit's response with its status, type and headers. originHeader and
 * fromOwnPage read facts of a request for handlers deciding whether to answer it.
 */
#include "platform/gtk/request_answer.hpp"

#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/main_thread.hpp"
#include "platform/gtk/origin.hpp"

namespace pixlore::gtk {

void finishRequest(WebKitURISchemeRequest* request, HttpResponse&& response) {
  // The body moves to the heap so its buffer address stays fixed while GBytes points into it. The
  // lambda passed as the free function deletes that string when the bytes go.
  auto body = std::make_unique<std::string>(std::move(response.body));
  const char* data = body->data();
  const std::size_t size = body->size();
  // The bytes own the body from here on.
  g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(
      data, size,
      [](gpointer owned) { std::unique_ptr<std::string>(static_cast<std::string*>(owned)); },
      body.release());
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
  GObjectPtr<WebKitURISchemeResponse> answer(
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(size)));
  webkit_uri_scheme_response_set_status(answer.get(), static_cast<guint>(response.status), nullptr);
  webkit_uri_scheme_response_set_content_type(answer.get(), response.contentType.c_str());
  // With headers set WebKit takes the type from them, and the page's fetch() sees them all.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.sentHeaders()) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(answer.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, answer.get());
}

void answerOnWorker(WebKitURISchemeRequest* request,
                    std::move_only_function<HttpResponse()> answer) {
  // The request is reffed so it survives the worker run and the hop back. The reference moves into
  // the main-thread Work and drops when that Work is destroyed.
  runOnWorker([request = GObjectPtr<WebKitURISchemeRequest>::ref(request),
               answer = std::move(answer)]() mutable {
    HttpResponse response;
    try {
      response = answer();
    } catch (const std::exception& e) {
      // The exception's message becomes the plain-text body of the 500.
      response = HttpResponse{500, "text/plain; charset=utf-8", {}, e.what()};
    }
    // finishRequest builds and finishes WebKit objects, so it runs only inside this main-thread
    // Work, never on the worker.
    runOnMainThread([request = std::move(request), response = std::move(response)]() mutable {
      finishRequest(request.get(), std::move(response));
    });
  });
}

std::optional<std::string> originHeader(WebKitURISchemeRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  // A request without a header set is treated like one without an Origin header.
  const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  if (!origin) return std::nullopt;
  return std::string(origin);
}

bool fromOwnPage(WebKitURISchemeRequest* request, const std::string& pageOrigin) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
  // A request with no view, or whose view has no URI yet, counts as not coming from the page.
  return uri && isOnOrigin(uri, pageOrigin);
}

}  // namespace pixlore::gtk
