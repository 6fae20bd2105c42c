/*
 * Tests `runOnMainThread`, `runWhenIdle` and `runOnWorker` against GLib's default main context.
 * The fixture acquires that context, so the test's thread counts as the main thread, and work
 * queued for it runs only when `turnUntil` iterates the context. `TearDown` drains what is left,
 * so that nothing queued runs in a later test.
 */
#include "platform/gtk/main_thread.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace pixlore::gtk {
namespace {

// The test's thread plays the main thread: it owns the default main context and turns it.
class MainThread : public ::testing::Test {
 protected:
  // Acquiring the default context makes this thread its owner for the whole test.
  void SetUp() override { ASSERT_TRUE(g_main_context_acquire(g_main_context_default())); }
  void TearDown() override {
    // Run every pending source without blocking before releasing.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_main_context_release(g_main_context_default());
  }
  template <class Done>
  void turnUntil(Done done) {
    // `turnUntil` polls with non-blocking iterations and gives up after five seconds of monotonic
    // time, so a lost callback fails rather than hangs.
    const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    while (!done() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
    ASSERT_TRUE(done()) << "the main loop never ran the work";
  }
  const std::thread::id main_ = std::this_thread::get_id();
};

TEST_F(MainThread, WorkFromAWorkerRunsOnTheMainThreadOnlyWhenTheLoopTurns) {
  std::atomic<bool> ran = false;
  std::thread::id ranOn;
  std::thread worker([&] {
    runOnMainThread([&] {
      ranOn = std::this_thread::get_id();
      ran = true;
    });
  });
  worker.join();
  // Joining the worker shows that queuing returned without running the work there.
  EXPECT_FALSE(ran) << "ran on the worker";
  turnUntil([&] { return ran.load(); });
  EXPECT_EQ(ranOn, main_);
}

// Called on the main thread, `runOnMainThread` runs at once (1). Work queued from a worker (2)
// runs on the next turn, before the idle work (3), even though the idle work was queued first.
TEST_F(MainThread, OnTheMainThreadWorkRunsAtOnceAndIdleWorkAfterWhatIsQueued) {
  std::vector<int> order;
  runWhenIdle([&] { order.push_back(3); });
  std::thread([&] { runOnMainThread([&] { order.push_back(2); }); }).join();
  runOnMainThread([&] { order.push_back(1); });
  EXPECT_EQ(order, std::vector<int>{1});
  turnUntil([&] { return order.size() == 3; });
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

// `turnUntil` waits both for the run and for the captured pointer's release, since the closure may
// be destroyed after it has run.
TEST_F(MainThread, WorkerWorkRunsOffTheMainThreadAndLetsGoOfWhatItHolds) {
  auto held = std::make_shared<int>(7);
  std::weak_ptr<int> watch = held;
  std::atomic<bool> ran = false;
  std::thread::id ranOn;
  runOnWorker([&, held = std::move(held)] {
    ranOn = std::this_thread::get_id();
    ran = *held == 7;
  });
  turnUntil([&] { return ran.load() && watch.expired(); });
  EXPECT_NE(ranOn, main_);
}

}  // namespace
}  // namespace pixlore::gtk
