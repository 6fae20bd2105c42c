#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "thumbnails/thumbnail_service.hpp"

namespace pixlore::gtk {

// Registers "thumb://localhost/<encoded path>?size=<px>&stage=<1|2>", answered by `service`
// for the app's own page. Both must outlive the web context.
void registerThumbnailScheme(WebKitWebContext* context, ThumbnailService& service,
                             const std::string& pageOrigin);

}  // namespace pixlore::gtk
