#pragma once

#include <functional>

namespace pixlore::gtk {

// Work handed from one thread to another. It owns what it captures: once it has run, or when
// it never runs, dropping it releases all of it.
using Work = std::move_only_function<void()>;

// Runs `work` on the main thread: at once when called there (inside the main loop), else
// queued to the main loop. GTK and WebKit objects are only touched there.
void runOnMainThread(Work work);

// Runs `work` on the main thread once the main loop has nothing more urgent, so always after
// the signal emission or event being handled now.
void runWhenIdle(Work work);

// Runs `work` on a worker thread of GLib's pool, for anything that may block.
void runOnWorker(Work work);

}  // namespace pixlore::gtk
