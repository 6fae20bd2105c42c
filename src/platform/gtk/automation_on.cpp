/*
 * Enables WebDriver automation for test builds. allow turns automation on for the context. When a
 * session starts, onAutomationStarted gives it the program's name and version and answers its
 * requests for a web view with the main view. The Session passed to that handler points at the
 * caller's AppInfo and view pointer, so both must outlive the connection; it is deleted when the
 * handler is disconnected.
 */
#include <string_view>

#include "core/semver.hpp"
#include "platform/gtk/automation.hpp"

namespace pixlore::gtk::automation {
namespace {

struct Session {
  const AppInfo* info;
  WebKitWebView* const* mainView;
};

WebKitWebView* onCreateWebView(WebKitAutomationSession*, gpointer data) {
  // The view pointer is read at each request, so this returns whatever it holds then, including a
  // value set after allow ran.
  return *static_cast<WebKitWebView* const*>(data);
}

void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  const auto* started = static_cast<const Session*>(data);
  g_autoptr(WebKitApplicationInfo) info = webkit_application_info_new();
  webkit_application_info_set_name(info, started->info->name.c_str());
  // The program checked its version at start: it parses.
  const SemVer version = parseSemVer(started->info->version).value_or(SemVer{});
  webkit_application_info_set_version(info, version.major, version.minor, version.patch);
  webkit_automation_session_set_application_info(session, info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(onCreateWebView),
                   const_cast<WebKitWebView**>(started->mainView));
}

}  // namespace

bool requested(std::span<char* const> args) {
  for (const char* arg : args) {
    // Every argument is checked, including any after "--".
    if (arg && std::string_view(arg) == "--automation") return true;
  }
  return false;
}

void allow(WebKitWebContext* context, const AppInfo& info, WebKitWebView* const* mainView) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  // The destroy notify deletes the Session when the connection goes away.
  g_signal_connect_data(
      context, "automation-started", G_CALLBACK(onAutomationStarted), new Session{&info, mainView},
      [](gpointer data, GClosure*) { delete static_cast<Session*>(data); }, GConnectFlags{});
}

void tuneSettings(WebKitSettings* settings) {
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, TRUE);
}

void reportPageLoads(WebKitWebView* view) {
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event) {
                     // Every finished load prints a line, reloads included; the other load events
                     // are ignored.
                     if (event != WEBKIT_LOAD_FINISHED) return;
                     // g_get_real_time counts microseconds, so dividing by 1000 gives
                     // milliseconds.
                     g_print("pixlore-test: page loaded %" G_GINT64_FORMAT "\n",
                             g_get_real_time() / 1000);
                   }),
                   nullptr);
}

}  // namespace pixlore::gtk::automation
