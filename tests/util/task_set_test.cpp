/*
 * Checks that a TaskSet runs its tasks at the same time, hands out their outcomes through next()
 * as they finish, turns exceptions into error texts, and stops and waits for what still runs when
 * it is destroyed.
 */
#include "util/task_set.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

namespace pellaro::util {
namespace {

using namespace std::chrono_literals;

TEST(TaskSet, OutcomesArriveInCompletionOrder) {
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
    // Only c has been released, so next() has one outcome it can return; a and b still wait on
    // their futures.
    EXPECT_EQ(tasks.next(), "c");
    release_a.set_value();
    EXPECT_EQ(tasks.next(), "a");
    release_b.set_value();
    EXPECT_EQ(tasks.next(), "b");
    EXPECT_EQ(tasks.pending(), 0U);
    // With no task left, next() returns an empty optional instead of waiting.
    EXPECT_FALSE(tasks.next().has_value());
}

TEST(TaskSet, AnExceptionEndsItsTaskAbnormally) {
    TaskSet<int> tasks;
    tasks.spawn([](std::stop_token) -> int { throw std::runtime_error("disk on fire"); });
    tasks.spawn([](std::stop_token) -> int { throw 42; });
    std::vector<std::string> failures;
    // Two layers: the optional is empty when no tasks remain, and the outcome inside holds either
    // a value or the error text.
    while (auto outcome = tasks.next()) {
        ASSERT_FALSE(outcome->has_value());
        failures.push_back(outcome->error());
    }
    // The two tasks may finish in either order, so the texts are sorted before comparing.
    std::sort(failures.begin(), failures.end());
    EXPECT_EQ(failures,
              (std::vector<std::string>{"disk on fire", "task ended with an unknown exception"}));
}

TEST(TaskSet, DroppingTheSetStopsTheTasksStillRunning) {
    // Declared outside the block because the tasks write to it by reference until the set's
    // destructor is done.
    std::atomic<int> stopped{0};
    const auto start = std::chrono::steady_clock::now();
    {
        TaskSet<int> tasks;
        for (int i = 0; i < 4; ++i) {
            tasks.spawn([&stopped](std::stop_token stop) {
                // Would wait an hour unless asked to stop. It looks every 10 ms: under Wine a
                // condition variable woken by the stop request slept through it now and then,
                // holding the test for its whole time limit.
                const auto until = std::chrono::steady_clock::now() + 1h;
                while (!stop.stop_requested() && std::chrono::steady_clock::now() < until) {
                    std::this_thread::sleep_for(10ms);
                }
                if (stop.stop_requested()) {
                    ++stopped;
                }
                return 0;
            });
        }
        tasks.spawn([](std::stop_token) { return 1; });
        // The four looping tasks return 0 and only after a stop, so the 1 comes from the task that
        // ends by itself.
        EXPECT_EQ(tasks.next(), 1);
    }
    // An exact 4 here requires the destructor to have waited for the tasks, not merely asked them
    // to stop.
    EXPECT_EQ(stopped.load(), 4);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

}  // namespace
}  // namespace pellaro::util
