#include "platform/gtk/main_thread.hpp"

#include <gio/gio.h>

#include <memory>
#include <utility>

#include "platform/gtk/gobject_ptr.hpp"

namespace pixlore::gtk {
namespace {

// GLib sources and tasks carry a pointer and a destroy function: the pointer is a Work that
// the destroy function deletes, whether the work ran or not.
gpointer release(Work work) { return std::make_unique<Work>(std::move(work)).release(); }
void destroy(gpointer work) { std::unique_ptr<Work>(static_cast<Work*>(work)); }

gboolean runOnce(gpointer work) {
  (*static_cast<Work*>(work))();
  return G_SOURCE_REMOVE;
}

}  // namespace

void runOnMainThread(Work work) {
  if (g_main_context_is_owner(g_main_context_default())) {
    work();
    return;
  }
  g_idle_add_full(G_PRIORITY_DEFAULT, runOnce, release(std::move(work)), destroy);
}

void runWhenIdle(Work work) {
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, runOnce, release(std::move(work)), destroy);
}

void runOnWorker(Work work) {
  GObjectPtr<GTask> task(g_task_new(nullptr, nullptr, nullptr, nullptr));
  g_task_set_task_data(task.get(), release(std::move(work)), destroy);
  g_task_run_in_thread(task.get(), [](GTask* task, gpointer, gpointer work, GCancellable*) {
    (*static_cast<Work*>(work))();
    g_task_return_boolean(task, TRUE);
  });
}

}  // namespace pixlore::gtk
