#include "platform/gtk/gtk_desktop.hpp"

#include <future>
#include <memory>
#include <utility>

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/main_thread.hpp"

namespace pixlore::gtk {
namespace {

using PickResult = Result<std::optional<std::string>>;

struct FolderPick {
  GtkWindow* parent;
  std::string title;
  std::string startFolder;
  std::promise<PickResult> done;
  GObjectPtr<GtkFileChooserNative> dialog;
};

void onPickResponse(GtkNativeDialog*, gint response, gpointer data) {
  std::unique_ptr<FolderPick> pick(static_cast<FolderPick*>(data));
  std::optional<std::string> chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    g_autofree char* folder = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(pick->dialog.get()));
    if (folder) chosen = folder;
  }
  pick->done.set_value(std::move(chosen));
  // The dialog is still emitting this signal: let it go once the emission is over.
  runWhenIdle([dialog = std::move(pick->dialog)]() mutable { dialog.reset(); });
}

void showPickDialog(std::unique_ptr<FolderPick> pick) {
  pick->dialog = GObjectPtr<GtkFileChooserNative>(
      gtk_file_chooser_native_new(pick->title.c_str(), pick->parent,
                                  GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Open", "_Cancel"));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(pick->dialog.get());
  gtk_file_chooser_set_select_multiple(chooser, FALSE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  // Without a start folder GTK opens on "Recent", where a typed path is ignored.
  if (pick->startFolder.empty() ||
      !gtk_file_chooser_set_current_folder(chooser, pick->startFolder.c_str())) {
    gtk_file_chooser_set_current_folder(chooser, g_get_home_dir());
  }
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(pick->dialog.get()), TRUE);
  GtkNativeDialog* dialog = GTK_NATIVE_DIALOG(pick->dialog.get());
  // The response handler takes the pick back.
  g_signal_connect(dialog, "response", G_CALLBACK(onPickResponse), pick.release());
  gtk_native_dialog_show(dialog);
}

}  // namespace

void GtkDesktop::setParentWindow(GtkWindow* window) { parent_ = window; }

PickResult GtkDesktop::pickFolder(const std::string& startFolder) {
  auto pick = std::make_unique<FolderPick>(nullptr, dialogTitle_, startFolder);
  std::future<PickResult> answer = pick->done.get_future();
  runOnMainThread([this, pick = std::move(pick)]() mutable {
    // The parent is read on the main thread, where it is written.
    pick->parent = parent_;
    showPickDialog(std::move(pick));
  });
  return answer.get();
}

Result<void> GtkDesktop::openWithDefaultApp(const std::string& path,
                                            const std::string& contentType) {
  // The handler is chosen by the type the core found, never by the file's name.
  g_autoptr(GAppInfo) app = g_app_info_get_default_for_type(contentType.c_str(), FALSE);
  if (!app) {
    return fail(ErrorKind::Unsupported, path + ": no application is set to open " + contentType);
  }
  // The page's text names a file; it never becomes a URI of its own.
  g_autoptr(GFile) file = g_file_new_for_path(path.c_str());
  GList files{file, nullptr, nullptr};
  g_autoptr(GError) error = nullptr;
  if (!g_app_info_launch(app, &files, nullptr, &error)) {
    return fail(ErrorKind::Io,
                path + ": " + (error ? error->message : "the default application could not start"));
  }
  return {};
}

std::string GtkDesktop::documentsFolder() {
  if (const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS)) {
    return documents;
  }
  // Machines without xdg user-dirs configuration have no documents folder on record.
  g_autofree char* fallback = g_build_filename(g_get_home_dir(), "Documents", nullptr);
  if (g_file_test(fallback, G_FILE_TEST_IS_DIR)) return fallback;
  return g_get_home_dir();
}

}  // namespace pixlore::gtk
