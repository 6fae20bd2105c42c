#include <malloc.h>

#include <exception>
#include <stdexcept>
#include <string>

#include "core/bridge.hpp"
#include "core/local_file_scope.hpp"
#include "core/start_folder.hpp"
#include "identity.hpp"
#include "platform/gtk/automation.hpp"
#include "platform/gtk/file_drops.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/gtk_desktop.hpp"
#include "platform/gtk/navigation_policy.hpp"
#include "platform/gtk/rendering.hpp"
#include "platform/gtk/schemes.hpp"
#include "platform/gtk/thumbnail_scheme.hpp"
#include "platform/gtk/window_icon.hpp"
#include "platform/platform.hpp"

namespace pixlore {
namespace {

using gtk::GObjectPtr;

constexpr const char* kFolderDialogTitle = "Open Folder";
constexpr int kLargeAllocation = 512 * 1024;

GObjectPtr<WebKitWebContext> makeWebContext(const std::string& identifier) {
  // The page's data (IndexedDB with the settings) lives in the user's data folder, named by
  // the application identifier, and survives restarts.
  g_autofree char* data = g_build_filename(g_get_user_data_dir(), identifier.c_str(), nullptr);
  g_autofree char* cache = g_build_filename(g_get_user_cache_dir(), identifier.c_str(), nullptr);
  GObjectPtr<WebKitWebsiteDataManager> dataManager(webkit_website_data_manager_new(
      "base-data-directory", data, "base-cache-directory", cache, nullptr));
  GObjectPtr<WebKitWebContext> context(
      webkit_web_context_new_with_website_data_manager(dataManager.get()));
  webkit_web_context_set_sandbox_enabled(context.get(), TRUE);
  // One page of our own, every resource from our schemes: nothing to gain from the browser's
  // caches, while they would keep the decoded pictures of every tile scrolled past.
  webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  return context;
}

void setWindowIcon(GtkWindow* window) {
  const auto png = gtk::windowIconPng();
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
  if (!loader) return;
  const bool loaded = gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), nullptr);
  if (gdk_pixbuf_loader_close(loader.get(), nullptr) && loaded) {
    gtk_window_set_icon(window, gdk_pixbuf_loader_get_pixbuf(loader.get()));
  }
}

StartFolder startFolder(std::span<char* const> args) {
  g_autofree char* working = g_get_current_dir();
  return startFolderFrom(args, working);
}

// A folder that can be opened is granted before the page starts, as if it had been picked.
StartFolder grantedStartFolder(std::span<char* const> args, LocalFileScope& scope) {
  StartFolder start = startFolder(args);
  if (start.path && !scope.grantFolder(*start.path)) {
    start.path.reset();
    start.problem = "it cannot be opened";
  }
  return start;
}

class Application {
 public:
  Application(const AppConfig& config, std::span<char* const> args)
      : config_(config),
        automated_(gtk::automation::requested(args)),
        desktop_(kFolderDialogTitle),
        bridge_(config.info, desktop_, scope_, grantedStartFolder(args, scope_)),
        services_{std::string(identity::kPageScheme),
                  config.info.pageOrigin,
                  config.storedPolicy,
                  config.files,
                  &bridge_,
                  &scope_},
        thumbnails_(scope_, config.info.pageOrigin, kThumbnailCacheBytes, 0,
                    SharedThumbnails::userRoot()) {}

  int run() {
    // Fails here, with a clear message, where GTK would otherwise abort without a display.
    if (!gtk_init_check(nullptr, nullptr)) {
      throw std::runtime_error("cannot open the display (is DISPLAY set?)");
    }
    // The web processes start and the page loads while GApplication registers.
    startPage();
    GObjectPtr<GtkApplication> app(
        gtk_application_new(config_.info.identifier.c_str(), G_APPLICATION_NON_UNIQUE));
    g_signal_connect(app.get(), "activate", G_CALLBACK(+[](GtkApplication* app, gpointer self) {
                       static_cast<Application*>(self)->activate(app);
                     }),
                     this);
    // GApplication never sees the command line: its one argument, a folder, is read above.
    const int status = g_application_run(G_APPLICATION(app.get()), 0, nullptr);
    if (failure_) std::rethrow_exception(failure_);
    return status;
  }

 private:
  void activate(GtkApplication* app) {
    try {
      openMainWindow(app);
    } catch (...) {
      failure_ = std::current_exception();
      g_application_quit(G_APPLICATION(app));
    }
  }

  void startPage() {
    context_ = makeWebContext(config_.info.identifier);
    gtk::registerSchemes(context_.get(), services_);
    gtk::registerThumbnailScheme(context_.get(), thumbnails_, config_.info.pageOrigin);
    if (automated_) gtk::automation::allow(context_.get(), config_.info, &view_);

    GObjectPtr<WebKitSettings> settings(webkit_settings_new());
    gtk::chooseRendering(settings.get());
    gtk::automation::tuneSettings(settings.get());
    unparentedView_ = GObjectPtr<WebKitWebView>(WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "settings", settings.get(),
        "is-controlled-by-automation", automated_ ? TRUE : FALSE, nullptr))));
    view_ = unparentedView_.get();
    if (!view_) throw std::runtime_error("the web view could not be created");
    gtk::keepOnOrigin(view_, config_.info.pageOrigin);
    gtk::takeFileDrops(view_);
    gtk::automation::reportPageLoads(view_);

    const std::string start = config_.devServerUrl.value_or(config_.info.pageOrigin + "/");
    webkit_web_view_load_uri(view_, start.c_str());
  }

  void openMainWindow(GtkApplication* app) {
    GtkWidget* window = gtk_application_window_new(app);
    GtkWindow* gtkWindow = GTK_WINDOW(window);
    gtk_widget_set_name(window, config_.window.label.c_str());
    gtk_window_set_title(gtkWindow, config_.window.title.c_str());
    gtk_window_set_default_size(gtkWindow, config_.window.width, config_.window.height);
    gtk_window_set_resizable(gtkWindow, config_.window.resizable);
    setWindowIcon(gtkWindow);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view_));
    unparentedView_.reset();  // the window holds it now
    desktop_.setParentWindow(gtkWindow);
    g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                       auto* application = static_cast<Application*>(self);
                       application->desktop_.setParentWindow(nullptr);
                       application->view_ = nullptr;
                     }),
                     this);
    // A page's window.close() and WebDriver's quit close the window, which ends the program.
    g_signal_connect_swapped(view_, "close", G_CALLBACK(gtk_widget_destroy), window);

    gtk_widget_show_all(window);
    gtk_window_present(gtkWindow);
    gtk_widget_grab_focus(GTK_WIDGET(view_));
  }

  const AppConfig& config_;
  const bool automated_;
  LocalFileScope scope_;
  gtk::GtkDesktop desktop_;
  Bridge bridge_;
  gtk::SchemeServices services_;
  ThumbnailService thumbnails_;  // before the context, which may still hold its requests
  GObjectPtr<WebKitWebContext> context_;
  GObjectPtr<WebKitWebView> unparentedView_;  // until the window takes it
  WebKitWebView* view_ = nullptr;             // owned by the window
  std::exception_ptr failure_;
};

}  // namespace

int runApplication(const AppConfig& config, std::span<char* const> args) {
  // A photo read for a thumbnail takes megabytes for a moment. Left to itself glibc raises its
  // mmap threshold after the first one is freed and serves the next from the worker's arena,
  // which then keeps them resident; a fixed threshold hands each back to the system when done.
  mallopt(M_MMAP_THRESHOLD, kLargeAllocation);
  Application application(config, args);
  return application.run();
}

}  // namespace pixlore
