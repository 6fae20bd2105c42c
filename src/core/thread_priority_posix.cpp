#include <sys/resource.h>
#include <unistd.h>

#include "core/thread_priority.hpp"

namespace pixlore {

// Linux gives each thread its own nice value, addressed by its thread id.
void lowerThisThreadsPriority() {
  constexpr int kBackgroundNice = 10;
  (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kBackgroundNice);
}

}  // namespace pixlore
