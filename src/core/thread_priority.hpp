#pragma once

namespace pixlore {

// Lowers the calling thread's CPU priority, so work nobody watches happen (decoding photos the
// tiles will show) yields to the window and the web view on a busy machine; on an idle one it
// runs as fast as before. Best effort: a failure leaves the priority as it was.
void lowerThisThreadsPriority();

}  // namespace pixlore
