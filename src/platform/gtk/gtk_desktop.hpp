#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <string>

#include "core/desktop.hpp"

namespace pixlore::gtk {

// The desktop services on GTK. Callable from worker threads: the folder dialog runs on the
// main thread while the calling worker waits for the answer.
class GtkDesktop final : public Desktop {
 public:
  explicit GtkDesktop(std::string dialogTitle) : dialogTitle_(std::move(dialogTitle)) {}

  // The window that owns the dialogs; GTK owns the window. Main thread only.
  void setParentWindow(GtkWindow* window);

  Result<std::optional<std::string>> pickFolder(const std::string& startFolder) override;
  Result<void> openWithDefaultApp(const std::string& path, const std::string& contentType) override;
  std::string documentsFolder() override;

 private:
  std::string dialogTitle_;
  GtkWindow* parent_ = nullptr;  // read and written on the main thread only
};

}  // namespace pixlore::gtk
