/*
 * Intercepts drag and drop on the web view, so that URI lists from other programs become a page
 * event rather than a navigation. Each handler first calls isOutsideFileDrag, and for other drags
 * it returns FALSE or does nothing, leaving them to the view. For outside drags, motion offers a
 * copy and drop requests the uri-list data. The data handler turns each local file URI into a
 * path, builds a JSON array, and passes it to the page through reportDrop.
 */
#include "platform/gtk/file_drops.hpp"

#include <string>

#include "core/json_bytes.hpp"

namespace pixlore::gtk {
namespace {

GdkAtom uriListTarget() { return gdk_atom_intern_static_string("text/uri-list"); }

// A drag from another program that carries a list of URIs.
bool isOutsideFileDrag(GtkWidget* view, GdkDragContext* context) {
  // Drags that started in the view itself belong to the page.
  if (gtk_drag_get_source_widget(context) == view) return false;
  for (GList* target = gdk_drag_context_list_targets(context); target; target = target->next) {
    // Each list entry holds an atom; one text/uri-list target is enough.
    if (GDK_POINTER_TO_ATOM(target->data) == uriListTarget()) return true;
  }
  return false;
}

gboolean onDragMotion(GtkWidget* view, GdkDragContext* context, gint, gint, guint time, gpointer) {
  if (!isOutsideFileDrag(view, context)) return FALSE;
  // Offers a copy to the source; returning TRUE stops the view's own motion handling.
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;
}

void onDragLeave(GtkWidget* view, GdkDragContext* context, guint, gpointer) {
  // Stops the view's own leave handling for a drag that its motion handling never saw.
  if (isOutsideFileDrag(view, context)) g_signal_stop_emission_by_name(view, "drag-leave");
}

gboolean onDragDrop(GtkWidget* view, GdkDragContext* context, gint, gint, guint time, gpointer) {
  if (!isOutsideFileDrag(view, context)) return FALSE;
  // The requested data arrives later through drag-data-received.
  gtk_drag_get_data(view, context, uriListTarget(), time);
  return TRUE;
}

// The paths keep their bytes, like every path the page gets (see json_bytes.hpp).
void reportDrop(WebKitWebView* view, const std::string& pathsJson) {
  const std::string script =
      "window.dispatchEvent(new CustomEvent('pixlore-drop', {detail: {paths: " + pathsJson +
      "}}));";
  // The script's result is not waited for, and its errors are not collected.
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

void onDragDataReceived(GtkWidget* view, GdkDragContext* context, gint, gint,
                        GtkSelectionData* selection, guint, guint time, gpointer) {
  if (!isOutsideFileDrag(view, context)) return;
  // Keeps the view's own handler from receiving the URIs and navigating to them.
  g_signal_stop_emission_by_name(view, "drag-data-received");
  std::string paths = "[";
  g_auto(GStrv) uris = gtk_selection_data_get_uris(selection);
  for (char** uri = uris; uri && *uri; ++uri) {
    // URIs that do not name local files, such as http ones, give null and are skipped.
    g_autofree char* path = g_filename_from_uri(*uri, nullptr, nullptr);
    if (!path) continue;
    // size() > 1 means an element already follows "[", so a comma is needed.
    if (paths.size() > 1) paths += ',';
    pixlore::appendJsonBytes(paths, path);
  }
  paths += ']';
  // TRUE for success and FALSE for delete, so the source keeps its files.
  gtk_drag_finish(context, TRUE, FALSE, time);
  // The event is sent even when no URI converted, with paths [].
  reportDrop(WEBKIT_WEB_VIEW(view), paths);
}

}  // namespace

void takeFileDrops(WebKitWebView* view) {
  // Connected handlers run before the view's own, and a handled motion or drop stops it.
  g_signal_connect(view, "drag-motion", G_CALLBACK(onDragMotion), nullptr);
  g_signal_connect(view, "drag-leave", G_CALLBACK(onDragLeave), nullptr);
  g_signal_connect(view, "drag-drop", G_CALLBACK(onDragDrop), nullptr);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(onDragDataReceived), nullptr);
}

}  // namespace pixlore::gtk
