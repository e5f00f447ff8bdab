/*
 * Starts each piece of work on its own thread and keeps the thread and its pending status together
 * in one locked list, which join_background() empties batch by batch until it finds nothing left.
 */
#include "util/background.hpp"

#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace pellaro::util {
namespace {

struct Piece {
    std::thread thread;
    std::future<int> status;
};

std::mutex g_mutex;
std::vector<Piece> g_pieces;  // in start order

}  // namespace

void spawn_background(std::function<int()> work) {
    std::packaged_task<int()> task(std::move(work));
    std::future<int> status = task.get_future();
    std::lock_guard lock(g_mutex);
    g_pieces.push_back({std::thread(std::move(task)), std::move(status)});
}

std::optional<int> join_background() {
    std::optional<int> last;
    for (;;) {
        std::vector<Piece> pieces;
        {
            // The lock covers only the swap, so work that is being waited for can itself call
            // spawn_background() without a deadlock.
            std::lock_guard lock(g_mutex);
            pieces.swap(g_pieces);
        }
        if (pieces.empty()) {
            return last;
        }
        for (auto& piece : pieces) {
            piece.thread.join();
        }
        // get() may rethrow, so it runs only after every thread of the batch is joined; destroying
        // a joinable std::thread would end the program.
        for (auto& piece : pieces) {
            last = piece.status.get();
        }
    }
}

}  // namespace pellaro::util
