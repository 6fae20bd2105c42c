/*
 * Turns off WebDriver automation: requested always answers false, and the other three hooks do
 * nothing.
 */
#include "platform/gtk/automation.hpp"

namespace pixlore::gtk::automation {

bool requested(std::span<char* const>) { return false; }
void allow(WebKitWebContext*, const AppInfo&, WebKitWebView* const*) {}
void tuneSettings(WebKitSettings*) {}
void reportPageLoads(WebKitWebView*) {}

}  // namespace pixlore::gtk::automation
