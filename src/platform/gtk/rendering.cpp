#include "platform/gtk/rendering.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace pixlore::gtk {
namespace {

// A DRM render node this user may open: what the engine renders on when there is a GPU.
bool hasRenderNode() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    const std::string name = entry.path().filename().string();
    if (std::string_view(name).starts_with("renderD") &&
        access(entry.path().c_str(), R_OK | W_OK) == 0) {
      return true;
    }
  }
  return false;
}

bool softwareOnly() {
  // The user's way of telling Mesa that the GPU is not to be used.
  const char* forced = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  if (forced && *forced && std::string_view(forced) != "0") return true;
  return !hasRenderNode();
}

}  // namespace

void chooseRendering(WebKitSettings* settings) {
  if (softwareOnly()) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
}

}  // namespace pixlore::gtk
