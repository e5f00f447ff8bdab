#pragma once
// An unbounded first-in-first-out channel with many senders and one receiver.
// Threading: senders and the receiver may live on different threads; the channel locks itself.
// A send never blocks and never fails the sender (it is dropped when the receiver is gone).
// The channel closes when every Sender is destroyed or close() is called.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace pellaro::util {

namespace detail {
template <typename T>
struct ChannelState {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<T> queue;
    int senders = 0;
    bool closed = false;
    bool receiver_alive = true;
};
}  // namespace detail

template <typename T>
class Sender {
  public:
    explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : m_state(std::move(state)) {
        std::lock_guard lock(m_state->mutex);
        ++m_state->senders;
    }
    Sender(const Sender& other) : Sender(other.m_state) {}
    Sender& operator=(const Sender& other) {
        Sender copy(other);
        std::swap(m_state, copy.m_state);
        return *this;
    }
    Sender(Sender&& other) noexcept = default;
    Sender& operator=(Sender&& other) noexcept {
        std::swap(m_state, other.m_state);
        return *this;
    }
    ~Sender() { release(); }

    // Queues one value; ignored when the receiver is gone.
    void send(T value) const {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->receiver_alive) {
            return;
        }
        m_state->queue.push_back(std::move(value));
        m_state->ready.notify_one();
    }

    // Closes the channel for every sender: the receiver sees the end after the queued values.
    void close() const {
        std::lock_guard lock(m_state->mutex);
        m_state->closed = true;
        m_state->ready.notify_all();
    }

  private:
    void release() {
        if (!m_state) {
            return;
        }
        std::lock_guard lock(m_state->mutex);
        if (--m_state->senders == 0) {
            m_state->closed = true;
            m_state->ready.notify_all();
        }
    }

    std::shared_ptr<detail::ChannelState<T>> m_state;
};

template <typename T>
class Receiver {
  public:
    explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : m_state(std::move(state)) {}
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&&) noexcept = default;
    ~Receiver() {
        if (m_state) {
            std::lock_guard lock(m_state->mutex);
            m_state->receiver_alive = false;
            m_state->queue.clear();
        }
    }

    // Blocks until a value is queued (returns it) or the channel is closed and empty (nothing).
    std::optional<T> recv() {
        std::unique_lock lock(m_state->mutex);
        m_state->ready.wait(lock, [&] { return !m_state->queue.empty() || m_state->closed; });
        return pop_locked();
    }

    bool empty() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->queue.empty();
    }

  private:
    std::optional<T> pop_locked() {
        if (m_state->queue.empty()) {
            return std::nullopt;
        }
        T value = std::move(m_state->queue.front());
        m_state->queue.pop_front();
        return value;
    }

    std::shared_ptr<detail::ChannelState<T>> m_state;
};

// Creates a channel: one sender (copy it for more) and the receiver.
template <typename T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
    auto state = std::make_shared<detail::ChannelState<T>>();
    return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace pellaro::util
