#pragma once
// A set of tasks, each on a thread of its own, whose outcomes are taken in completion order.
// Dropping the set cancels what still runs: every task's stop token is asked to stop, then all
// threads are joined. Threading: spawn() and next() belong to the owner's thread; the tasks only
// hand back their outcome.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace pellaro::util {

template <typename T>
class TaskSet {
  public:
    // A task's value, or the text of the exception that ended it abnormally.
    using Outcome = std::expected<T, std::string>;

    TaskSet() = default;
    TaskSet(const TaskSet&) = delete;
    TaskSet& operator=(const TaskSet&) = delete;
    ~TaskSet() { cancel_all(); }

    // Starts `work` at once. It should return soon after its token is asked to stop.
    void spawn(std::function<T(std::stop_token)> work) {
        ++m_pending;
        m_threads.emplace_back([this, work = std::move(work)](std::stop_token stop) {
            finish(run(work, std::move(stop)));
        });
    }

    // Blocks until some task has finished and returns its outcome, in order of completion;
    // nothing once the outcome of every spawned task has been taken.
    std::optional<Outcome> next() {
        if (m_pending == 0) {
            return std::nullopt;
        }
        std::unique_lock lock(m_mutex);
        m_finished.wait(lock, [this] { return !m_done.empty(); });
        Outcome outcome = std::move(m_done.front());
        m_done.pop_front();
        --m_pending;
        return outcome;
    }

    // Tasks whose outcome has not been taken yet.
    std::size_t pending() const { return m_pending; }

  private:
    static Outcome run(const std::function<T(std::stop_token)>& work, std::stop_token stop) {
        try {
            return work(std::move(stop));
        } catch (const std::exception& e) {
            return std::unexpected(std::string(e.what()));
        } catch (...) {
            return std::unexpected(std::string("task ended with an unknown exception"));
        }
    }

    void finish(Outcome outcome) {
        std::lock_guard lock(m_mutex);
        m_done.push_back(std::move(outcome));
        m_finished.notify_one();
    }

    // Ask all first, then wait: joining one by one would let the later ones run on meanwhile.
    void cancel_all() {
        for (auto& thread : m_threads) {
            thread.request_stop();
        }
        for (auto& thread : m_threads) {
            if (thread.joinable()) {
                thread.join();
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_finished;
    std::deque<Outcome> m_done;
    std::size_t m_pending = 0;
    std::vector<std::jthread> m_threads;
};

}  // namespace pellaro::util
