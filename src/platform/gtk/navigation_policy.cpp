/*
 * Holds a web view on the page's origin through its "decide-policy" signal. keepOnOrigin hands the
 * handler a pointer to the caller's origin string, which is read on every decision. Navigations to
 * that origin or to about:blank go ahead. Everything else, including every new-window request, is
 * ignored, and outside web links are first opened in the desktop's browser.
 */
#include "platform/gtk/navigation_policy.hpp"

#include <string_view>

#include "platform/gtk/origin.hpp"

namespace pixlore::gtk {
namespace {

bool isWebLink(std::string_view uri) {
  return uri.starts_with("https://") || uri.starts_with("http://") || uri.starts_with("mailto:");
}

void openInBrowser(const char* uri) {
  g_autoptr(GError) error = nullptr;
  // A machine without a browser simply doesn't open the link; the page stays as it is.
  g_app_info_launch_default_for_uri(uri, nullptr, &error);
}

gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer data) {
  // Returning FALSE leaves other decision types, such as responses, to WebKit's default handling.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  const auto* pageOrigin = static_cast<const std::string*>(data);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A null URI is read as an empty string, so the string_view is never built from null.
  const std::string_view target = uri ? uri : "";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      (isOnOrigin(target, *pageOrigin) || target == "about:blank")) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // The origin test here means a new-window request for the page's own origin is simply ignored
  // and never handed to a browser.
  if (isWebLink(target) && !isOnOrigin(target, *pageOrigin)) openInBrowser(uri);
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

}  // namespace

void keepOnOrigin(WebKitWebView* view, const std::string& pageOrigin) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy),
                   const_cast<std::string*>(&pageOrigin));
}

}  // namespace pixlore::gtk
