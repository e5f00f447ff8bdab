/*
 * Checks a channel from both of its ends: what senders put in, what recv() hands out, and when the
 * receiver learns that nothing more will come. recv() waits while the queue is empty and a sender
 * remains open; it returns nullopt once the queue is drained and the senders are closed or
 * destroyed.
 */
#include "util/channel.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace pellaro::util {
namespace {

using namespace std::chrono_literals;

TEST(Channel, DeliversInSendOrderThenEndsWhenClosed) {
    auto [sender, receiver] = make_channel<int>();
    for (int i = 0; i < 3; ++i) {
        sender.send(i);
    }
    sender.close();
    sender.send(3);  // after close(): still delivered, the receiver is alive
    std::vector<int> got;
    while (auto value = receiver.recv()) {
        got.push_back(*value);
    }
    EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(receiver.recv(), std::nullopt);
}

TEST(Channel, ClosesWhenTheLastSenderGoes) {
    auto [sender, receiver] = make_channel<std::string>();
    {
        Sender<std::string> copy = sender;
        // The move matters: `sender` outlives this block, so if it still counted as open, the last
        // recv() of the test would wait forever.
        Sender<std::string> moved = std::move(sender);
        copy.send("a");
        moved.send("b");
        EXPECT_EQ(receiver.recv(), std::optional<std::string>("a"));
        EXPECT_FALSE(receiver.empty());
    }
    EXPECT_EQ(receiver.recv(), std::optional<std::string>("b"));
    EXPECT_EQ(receiver.recv(), std::nullopt);
}

TEST(Channel, EmptyUntilAValueIsQueuedAndAgainOnceItIsTaken) {
    auto [sender, receiver] = make_channel<int>();
    EXPECT_TRUE(receiver.empty());
    sender.send(7);
    EXPECT_FALSE(receiver.empty());
    EXPECT_EQ(receiver.recv(), std::optional<int>(7));
    EXPECT_TRUE(receiver.empty());
}

TEST(Channel, RecvBlocksUntilAnotherThreadSends) {
    auto [sender, receiver] = make_channel<int>();
    auto started = std::chrono::steady_clock::now();
    // The thread sends through its own copy, while `sender` stays open here.
    std::thread producer([s = sender] {
        std::this_thread::sleep_for(50ms);
        s.send(42);
    });
    EXPECT_EQ(receiver.recv(), std::optional<int>(42));
    EXPECT_GE(std::chrono::steady_clock::now() - started, 40ms);
    producer.join();
}

TEST(Channel, ManySendersKeepTheirOwnOrder) {
    auto [sender, receiver] = make_channel<std::pair<int, int>>();
    constexpr int k_senders = 4;
    constexpr int k_each = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < k_senders; ++t) {
        threads.emplace_back([t, s = sender] {
            for (int i = 0; i < k_each; ++i) {
                s.send({t, i});
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // The threads' copies are gone after the joins, but this one would keep the loop below waiting
    // after the 2000th value.
    sender.close();
    std::vector<int> next(k_senders, 0);
    int total = 0;
    while (auto value = receiver.recv()) {
        // Senders may interleave freely; after {2, 0}, next[2] is 1, so {2, 1} must be sender 2's
        // next value.
        EXPECT_EQ(value->second, next[value->first]++);
        ++total;
    }
    EXPECT_EQ(total, k_senders * k_each);
}

}  // namespace
}  // namespace pellaro::util
