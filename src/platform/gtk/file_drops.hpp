#pragma once

#include <webkit2/webkit2.h>

namespace pixlore::gtk {

// Takes files dropped from other programs on the host, so the view never navigates to them,
// and tells the page with a "pixlore-drop" event whose detail is {paths: [...]}.
// Drags inside the page are left to the page.
void takeFileDrops(WebKitWebView* view);

}  // namespace pixlore::gtk
