#include "platform/gtk/request_answer.hpp"

#include <exception>
#include <string>
#include <utility>

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/origin.hpp"

namespace pixlore::gtk {
namespace {

bool hasHeader(const HttpResponse& response, std::string_view name) {
  return !response.header(name).empty();
}

struct PendingAnswer {
  GObjectPtr<WebKitURISchemeRequest> request;
  std::move_only_function<HttpResponse()> answer;
  HttpResponse response;
};

void runAnswer(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto* pending = static_cast<PendingAnswer*>(data);
  try {
    pending->response = pending->answer();
  } catch (const std::exception& e) {
    pending->response = HttpResponse{500, "text/plain; charset=utf-8", {}, e.what()};
  }
  g_task_return_boolean(task, TRUE);
}

void answerReady(GObject*, GAsyncResult* result, gpointer) {
  auto* pending = static_cast<PendingAnswer*>(g_task_get_task_data(G_TASK(result)));
  finishRequest(pending->request.get(), std::move(pending->response));
}

}  // namespace

void finishRequest(WebKitURISchemeRequest* request, HttpResponse&& response) {
  auto* body = new std::string(std::move(response.body));
  const auto length = static_cast<gint64>(body->size());
  g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer owned) { delete static_cast<std::string*>(owned); },
      body);
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
  GObjectPtr<WebKitURISchemeResponse> answer(webkit_uri_scheme_response_new(stream, length));
  webkit_uri_scheme_response_set_status(answer.get(), static_cast<guint>(response.status), nullptr);
  if (!response.contentType.empty()) {
    webkit_uri_scheme_response_set_content_type(answer.get(), response.contentType.c_str());
  }
  if (!response.headers.empty()) {
    // Once headers are set WebKit takes the content type from them alone.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : response.headers) {
      soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    if (!hasHeader(response, "Content-Type") && !response.contentType.empty()) {
      soup_message_headers_append(headers, "Content-Type", response.contentType.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(answer.get(), headers);
  }
  webkit_uri_scheme_request_finish_with_response(request, answer.get());
}

void answerOnWorker(WebKitURISchemeRequest* request,
                    std::move_only_function<HttpResponse()> answer) {
  auto* pending =
      new PendingAnswer{GObjectPtr<WebKitURISchemeRequest>::ref(request), std::move(answer), {}};
  GObjectPtr<GTask> task(g_task_new(nullptr, nullptr, answerReady, nullptr));
  g_task_set_task_data(task.get(), pending,
                       [](gpointer owned) { delete static_cast<PendingAnswer*>(owned); });
  g_task_run_in_thread(task.get(), runAnswer);
}

std::optional<std::string> originHeader(WebKitURISchemeRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  if (!origin) return std::nullopt;
  return std::string(origin);
}

bool fromOwnPage(WebKitURISchemeRequest* request, const std::string& pageOrigin) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
  return uri && isOnOrigin(uri, pageOrigin);
}

}  // namespace pixlore::gtk
