/*
 * Checks a set that runs tasks at the same time and hands back their outcomes one by one. Tasks go
 * in through spawn, and next waits for whichever finishes first, then returns nothing once all
 * outcomes are taken. A task that throws yields an error text in place of a value. Destroying the
 * set asks the remaining tasks to stop and waits for them.
 */
#include "util/task_set.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <stdexcept>

namespace pellaro::util {
namespace {

using namespace std::chrono_literals;

TEST(TaskSet, OutcomesArriveInCompletionOrder) {
    // Each task blocks on its own promise, so the test decides the order of completion without
    // relying on sleeps.
    std::promise<void> release_a, release_b, release_c;
    auto a = release_a.get_future().share();
    auto b = release_b.get_future().share();
    auto c = release_c.get_future().share();
    TaskSet<std::string> tasks;
    tasks.spawn([a](std::stop_token) {
        a.wait();
        return std::string("a");
    });
    tasks.spawn([b](std::stop_token) {
        b.wait();
        return std::string("b");
    });
    tasks.spawn([c](std::stop_token) {
        c.wait();
        return std::string("c");
    });
    EXPECT_EQ(tasks.pending(), 3U);

    // Every task is already running: the last one started can finish first.
    release_c.set_value();
    // Only "c" can have finished, as the other two are still blocked; a set that returned outcomes
    // in starting order would hang here.
    EXPECT_EQ(tasks.next(), "c");
    release_a.set_value();
    EXPECT_EQ(tasks.next(), "a");
    release_b.set_value();
    EXPECT_EQ(tasks.next(), "b");
    EXPECT_EQ(tasks.pending(), 0U);
    // With nothing pending, next must return empty at once and not wait.
    EXPECT_FALSE(tasks.next().has_value());
}

TEST(TaskSet, AnExceptionEndsItsTaskAbnormally) {
    TaskSet<int> tasks;
    tasks.spawn([](std::stop_token) -> int { throw std::runtime_error("disk on fire"); });
    tasks.spawn([](std::stop_token) -> int { throw 42; });
    std::vector<std::string> failures;
    // There are two layers: an empty optional ends the loop, while the outcome inside it holds
    // either a value or an error text.
    while (auto outcome = tasks.next()) {
        ASSERT_FALSE(outcome->has_value());
        failures.push_back(outcome->error());
    }
    // The two tasks race, so their order is not fixed.
    std::sort(failures.begin(), failures.end());
    EXPECT_EQ(failures,
              (std::vector<std::string>{"disk on fire", "task ended with an unknown exception"}));
}

TEST(TaskSet, DroppingTheSetStopsTheTasksStillRunning) {
    // Declared outside the block because the tasks write to it until the set is gone.
    std::atomic<int> stopped{0};
    const auto start = std::chrono::steady_clock::now();
    {
        TaskSet<int> tasks;
        for (int i = 0; i < 4; ++i) {
            tasks.spawn([&stopped](std::stop_token stop) {
                std::mutex mutex;
                std::condition_variable_any wake;
                std::unique_lock lock(mutex);
                // Would wait an hour unless asked to stop.
                if (wake.wait_for(lock, stop, 1h, [] { return false; }) == false &&
                    stop.stop_requested()) {
                    ++stopped;
                }
                return 0;
            });
        }
        // The only task that can finish by itself, so next returns its 1 while the four others
        // still wait.
        tasks.spawn([](std::stop_token) { return 1; });
        EXPECT_EQ(tasks.next(), 1);
    }
    // Read right after the block, so it is 4 only if the destructor waited for the tasks and did
    // not merely signal them.
    EXPECT_EQ(stopped.load(), 4);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

}  // namespace
}  // namespace pellaro::util
