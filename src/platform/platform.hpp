#pragma once

#include <optional>
#include <span>
#include <string>

#include "core/app_info.hpp"
#include "core/embedded_site.hpp"

namespace pixlore {

struct WindowConfig {
  std::string label;  // "main"
  std::string title;
  int width = 800;  // inner size in logical pixels
  int height = 600;
  bool resizable = true;
};

// Everything the platform layer needs to run the program; fixed when the program is built.
struct AppConfig {
  AppInfo info;
  WindowConfig window;
  std::string storedPolicy;  // the stored text with its restrictions appended
  std::span<const EmbeddedFile> files;
  // The page's start address when it is served by a development server instead of `files`.
  std::optional<std::string> devServerUrl;
};

// Opens the main window and serves the page until the window is closed; returns the exit
// status. Throws when the window can't be created (no display, no web view).
// `args` are the command-line arguments after the program's name.
int runApplication(const AppConfig& config, std::span<char* const> args);

}  // namespace pixlore
