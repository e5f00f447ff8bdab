#pragma once
// Work that outlives the task that started it (a running server's watcher): the program waits for
// all of it before it exits. Thread-safe.

#include <functional>

namespace pellaro::util {

// Runs `work` on a thread of its own.
void spawn_background(std::function<void()> work);

// Blocks until every piece of background work started so far has ended.
void join_background();

}  // namespace pellaro::util
