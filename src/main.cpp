// Pixlore: start-up and the program's fixed configuration.
#include <iostream>
#include <span>
#include <stdexcept>
#include <string>

#include "core/embedded_site.hpp"
#include "core/semver.hpp"
#include "identity.hpp"
#include "platform/platform.hpp"

namespace {

// Set by the build: PIXLORE_DEV_SERVER loads the page from Vite's server instead.
constexpr bool kUseDevServer = PIXLORE_DEV_SERVER;

// Throws when the built-in version does not parse, so main reports it and exits with 1.
pixlore::AppConfig makeConfig() {
  namespace identity = pixlore::identity;
  const std::string version(identity::kVersion);
  if (auto parsed = pixlore::parseSemVer(version); !parsed) {
    throw std::runtime_error("invalid version \"" + version + "\": " + parsed.error().message);
  }
  // Dev builds load the page from the dev server's origin, and all other builds from the page
  // origin.
  const std::string_view origin =
      kUseDevServer ? identity::kDevServerOrigin : identity::kPageOrigin;
  pixlore::AppConfig config;
  config.info = {std::string(identity::kName), version, std::string(identity::kAppId),
                 std::string(origin)};
  // The window's widget name, title, default 800 by 600 size, and resizable flag.
  config.window = {"main", std::string(identity::kName), 800, 600, true};
  config.storedPolicy = pixlore::restrictedPolicy(pixlore::kStoredPolicy);
  config.files = pixlore::embeddedFiles();
  if (kUseDevServer) config.devServerUrl = std::string(origin) + "/";
  return config;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const pixlore::AppConfig config = makeConfig();
    // argv + 1 skips the program name; the span is empty when argc is 1.
    return pixlore::runApplication(config, std::span<char* const>(argv + 1, argv + argc));
  } catch (const std::exception& error) {
    std::cerr << pixlore::identity::kName << ": running the application failed: " << error.what()
              << '\n';
    return 1;
  }
}
