#pragma once

namespace pixlore {

// Makes the confined calls take the way of kernels without openat2, for tests of that way.
void simulateMissingOpenat2(bool missing);

}  // namespace pixlore
