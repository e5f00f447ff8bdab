#include "util/background.hpp"

#include <mutex>
#include <thread>
#include <vector>

namespace pellaro::util {
namespace {

std::mutex g_mutex;
std::vector<std::thread> g_threads;

}  // namespace

void spawn_background(std::function<void()> work) {
    std::lock_guard lock(g_mutex);
    g_threads.emplace_back(std::move(work));
}

void join_background() {
    for (;;) {
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(g_mutex);
            threads.swap(g_threads);
        }
        if (threads.empty()) {
            return;
        }
        for (auto& t : threads) {
            t.join();
        }
    }
}

}  // namespace pellaro::util
