#pragma once

#include <webkit2/webkit2.h>

namespace pixlore::gtk {

// Paints the page on the CPU when the machine has no graphics device the web engine can use.
// Its GPU path then runs on Mesa's software rasterizer, which compiles every new kind of
// drawing to machine code on first use: the frame that first drew the grid's pictures took
// 0.5 to 0.9 s on two cores, 0.1 s painted on the CPU, and the engine's GPU buffers cost
// the web process over 100 MiB more.
void chooseRendering(WebKitSettings* settings);

}  // namespace pixlore::gtk
