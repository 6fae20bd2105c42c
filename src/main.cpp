// Pixlore: start-up and the program's fixed configuration.
#include <iostream>
#include <span>
#include <stdexcept>
#include <string>

#include "core/embedded_site.hpp"
#include "core/semver.hpp"
#include "platform/platform.hpp"

namespace {

// Set by the build: PIXLORE_DEV_SERVER loads the page from Vite's server instead.
constexpr bool kUseDevServer = PIXLORE_DEV_SERVER;
constexpr const char* kDevServerOrigin = "http://localhost:9000";

pixlore::AppConfig makeConfig() {
  const std::string version = "0.3.1";
  if (auto parsed = pixlore::parseSemVer(version); !parsed) {
    throw std::runtime_error("invalid version \"" + version + "\": " + parsed.error().message);
  }
  pixlore::AppConfig config;
  config.info = {"Pixlore", version, "org.pixlore.Pixlore",
                 kUseDevServer ? kDevServerOrigin : "pixlore://localhost"};
  config.window = {"main", "Pixlore", 800, 600, true};
  config.storedPolicy = std::string(pixlore::kStoredPolicy);
  config.files = pixlore::embeddedFiles();
  if (kUseDevServer) config.devServerUrl = std::string(kDevServerOrigin) + "/";
  return config;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const pixlore::AppConfig config = makeConfig();
    return pixlore::runApplication(config, std::span<char* const>(argv + 1, argv + argc));
  } catch (const std::exception& error) {
    std::cerr << "Pixlore: running the application failed: " << error.what() << '\n';
    return 1;
  }
}
