#pragma once
// Work that outlives the task that started it (a running server's watcher): the program waits for
// all of it before it exits, and the work decides the program's exit status.
//
// Threads: each piece runs on a thread of its own. spawn_background() may be called from any
// thread; join_background() blocks its caller (the front end) without polling, and may run while
// other threads still spawn work: it also waits for work started during the wait.

#include <functional>
#include <optional>

namespace pellaro::util {

// Runs `work` on a thread of its own. Its answer is an exit status for the program.
void spawn_background(std::function<int()> work);

// Blocks until every piece of background work started so far has ended. Answers the status of
// the piece started last, or nothing when no work was started since the previous join. An
// exception thrown by the work is rethrown here.
std::optional<int> join_background();

}  // namespace pellaro::util
