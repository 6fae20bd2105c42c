#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace pixlore::gtk {

// Keeps `view` on `pageOrigin`: outside web links open in the system's browser, other
// navigations and every new window are refused. `pageOrigin` must outlive the view.
void keepOnOrigin(WebKitWebView* view, const std::string& pageOrigin);

}  // namespace pixlore::gtk
