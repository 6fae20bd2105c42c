#pragma once

#include <webkit2/webkit2.h>

#include <span>
#include <string>

#include "core/bridge.hpp"
#include "core/embedded_site.hpp"
#include "core/local_file_scope.hpp"

namespace pixlore::gtk {

// What the three schemes answer from: the page ("pixlore"), the host bridge ("ipc") and
// local files ("asset"). Must outlive the web context.
struct SchemeServices {
  std::string pageScheme;  // "pixlore"
  std::string pageOrigin;  // "pixlore://localhost"
  std::string storedPolicy;
  std::span<const EmbeddedFile> files;
  const Bridge* bridge = nullptr;
  const LocalFileScope* scope = nullptr;
};

void registerSchemes(WebKitWebContext* context, const SchemeServices& services);

}  // namespace pixlore::gtk
