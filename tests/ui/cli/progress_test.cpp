/*
 * Checks the text a progress bar writes to a terminal, and how an install task's updates reach it.
 * A task running under run_with_progress sends fractions and texts; each text should appear as a
 * line above the bar, and the last fraction should become its position. The bar writes through
 * callbacks into a recording terminal, and the tests search the collected bytes, colour and clear
 * codes included. Most bars get a redraw interval of one hour, so that timed redraws do not mix
 * with the writes under test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>

#include "support/cpu_time.hpp"
#include "ui/cli/install_task.hpp"
#include "ui/cli/progress_bar.hpp"

namespace pellaro::cli {
namespace {

using namespace std::chrono_literals;

const std::string k_green = "\x1b[32m";
const std::string k_cyan = "\x1b[36m";
const std::string k_reset = "\x1b[0m";
// The carriage return matters as much as the erase code: erasing a line leaves the cursor where it
// was, so the next text would otherwise start in mid-line.
const std::string k_clear = "\r\x1b[2K";

// A terminal of fixed width that records what the bar writes.
class RecordingTerminal {
  public:
    explicit RecordingTerminal(std::size_t width = 40) : m_width(width) {}

    // Both callbacks hold a pointer to this terminal, so it must outlive the bar. The tests
    // declare it first, which destroys it last.
    BarOutput output() {
        return BarOutput{[this](std::string_view text) {
                             std::lock_guard lock(m_mutex);
                             m_text += text;
                         },
                         [this] { return m_width.load(); }};
    }
    // Returns a copy made under the lock, since the bar's redraw thread may append while a test is
    // searching.
    std::string text() const {
        std::lock_guard lock(m_mutex);
        return m_text;
    }
    void resize(std::size_t width) { m_width = width; }

  private:
    mutable std::mutex m_mutex;
    std::string m_text;
    // Atomic because resize() can run while the redraw thread asks for the width.
    std::atomic<std::size_t> m_width;
};

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    // Moves on by one character after each match, so overlapping matches count too: "aa" is found
    // twice in "aaa".
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

TEST(ProgressPosition, FractionTimesHundredWithoutTheFractionalPart) {
    constexpr auto k_max = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        float fraction;
        std::uint64_t want;
    };
    // The fraction is cut, not rounded: 0.999 gives 99.9 and so 99. Negative values and NaN become
    // 0, and products too large for 64 bits stop at the maximum.
    const Case cases[] = {
        {0.0F, 0},
        {0.2F, 20},
        {0.4F, 40},
        {0.95F, 95},
        {0.999F, 99},
        {1.0F, 100},
        {2.5F, 250},
        {-0.5F, 0},
        {-0.0F, 0},
        {std::nanf(""), 0},
        {-std::numeric_limits<float>::infinity(), 0},
        {1e17F, 9999999980506447872ULL},  // products are computed in float
        {1.8446742e17F, 18446741874686296064ULL},
        {1.8446744e17F, k_max},  // rounds to 2^64: one beyond the range
        {1e30F, k_max},
        {std::numeric_limits<float>::infinity(), k_max},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fraction);
        EXPECT_EQ(position_for(c.fraction), c.want);
    }
}

TEST(ProgressBarRendering, TemplateFillsTheWidth) {
    struct Case {
        std::uint64_t position;
        std::size_t width;
        std::string want;
    };
    // The bar gets what the brackets and the percentage leave over. At 40% of width 40 the fixed
    // text takes 9 columns, leaving 31 cells: 31 * 0.4 = 12.4 gives 12 filled, one head and 18
    // empty. Longer percentages shrink the bar, hence 32 cells at 0% and 30 at 100%. At width 5 no
    // cell fits, yet the percentage is still written whole.
    const Case cases[] = {
        {0, 40, "[" + k_cyan + std::string(32, '-') + k_reset + "] [0%] "},
        {40, 40,
         "[" + k_green + std::string(12, '#') + ">" + k_reset + k_cyan + std::string(18, '-') +
             k_reset + "] [40%] "},
        {100, 40, "[" + k_green + std::string(30, '#') + k_reset + "] [100%] "},
        // Beyond the length the bar stays full.
        {250, 40, "[" + k_green + std::string(30, '#') + k_reset + "] [100%] "},
        {1, 20,
         "[" + k_green + ">" + k_reset + k_cyan + std::string(11, '-') + k_reset + "] [1%] "},
        {50, 5, "[] [50%] "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.position) + " at " + std::to_string(c.width));
        EXPECT_EQ(render_bar(c.position, ProgressBar::k_length, c.width), c.want);
    }
    // Every rendering takes exactly the width, colour codes aside.
    for (std::uint64_t position : {0, 7, 99, 100}) {
        std::string line = render_bar(position, ProgressBar::k_length, 80);
        for (const std::string& code : {k_green, k_cyan, k_reset}) {
            for (auto at = line.find(code); at != std::string::npos; at = line.find(code)) {
                line.erase(at, code.size());
            }
        }
        EXPECT_EQ(line.size(), 80U) << position;
    }
}

TEST(ProgressBarDrawing, LinesGoAboveTheBarAndStayWhenItIsCleared) {
    RecordingTerminal terminal(40);
    {
        ProgressBar bar(terminal.output(), 1h);
        // The redraw thread draws once when it starts, which may come late (under Wine it does):
        // wait for it, or its draw could fall into the gap below and hide the one at 41.
        for (int i = 0; i < 500 && terminal.text().empty(); ++i) {
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_FALSE(terminal.text().empty());
        bar.println("Fetching launch jsons...");
        bar.set_position(40);
        std::this_thread::sleep_for(60ms);  // past the draw rate limit
        bar.set_position(41);
        bar.finish_and_clear();
        // Neither this line nor the position after it may reach the terminal once the bar has been
        // cleared.
        bar.println("after the end");
        bar.set_position(99);
    }
    const std::string text = terminal.text();
    // A printed line takes the bar's place: the bar is erased, the text and its newline are
    // written, and the bar is drawn again below at its unchanged position.
    const std::string line =
        k_clear + "Fetching launch jsons...\n" + k_clear + render_bar(0, ProgressBar::k_length, 40);
    EXPECT_NE(text.find(line), std::string::npos) << text;
    EXPECT_NE(text.find(render_bar(41, ProgressBar::k_length, 40)), std::string::npos);
    // Ending on 41 and a clear also shows that 99 was never drawn.
    EXPECT_TRUE(text.ends_with(render_bar(41, ProgressBar::k_length, 40) + k_clear)) << text;
    EXPECT_EQ(text.find("after the end"), std::string::npos);
}

TEST(ProgressBarDrawing, RedrawsSteadilyAtTheCurrentWidth) {
    RecordingTerminal terminal(30);
    ProgressBar bar(terminal.output(), 10ms);
    std::this_thread::sleep_for(100ms);
    terminal.resize(50);
    std::this_thread::sleep_for(100ms);
    bar.finish_and_clear();
    const std::string text = terminal.text();
    // At 10 ms, about ten redraws fit into each 100 ms wait; asking for three leaves room for a
    // slow machine.
    EXPECT_GE(count(text, render_bar(0, ProgressBar::k_length, 30)), 3U) << text;
    EXPECT_GE(count(text, render_bar(0, ProgressBar::k_length, 50)), 3U) << text;
}

TEST(InstallTask, UpdatesSentJustBeforeTheEndAreAllShownInOrder) {
    RecordingTerminal terminal(40);
    ProgressBar bar(terminal.output(), 1h);
    auto result = run_with_progress(
        [](const ProgressSender& progress) -> Result<actions::InstallationResult> {
            // The task returns right after three sends, so its result can be ready while updates
            // are still queued. The runner has to show those before it returns.
            send_progress(progress, 0.2F, "first");
            send_progress(progress, 0.6F, "second");
            send_progress(progress, 1.0F, "third");
            return actions::InstallationResult::installed;
        },
        bar);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, actions::InstallationResult::installed);
    EXPECT_EQ(bar.position(), 100U);
    const std::string text = terminal.text();
    auto first = text.find("first\n");
    auto second = text.find("second\n");
    auto third = text.find("third\n");
    // Checking only the third is enough: a missing text gives npos, the largest value, so a
    // missing first or second fails one of the comparisons below.
    ASSERT_NE(third, std::string::npos) << text;
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    // The test never clears the bar itself, so the runner must do it.
    EXPECT_TRUE(text.ends_with(k_clear)) << text;
}

TEST(InstallTask, ErrorsArePassedBackAfterTheirProgress) {
    RecordingTerminal terminal(40);
    ProgressBar bar(terminal.output(), 1h);
    auto result = run_with_progress(
        [](const ProgressSender& progress) -> Result<actions::InstallationResult> {
            send_progress(progress, 0.2F, "Setting up destination...");
            return fail("disk full");
        },
        bar);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "disk full");
    EXPECT_NE(terminal.text().find("Setting up destination...\n"), std::string::npos);
}

// Progress texts carry the services' names and versions: shown escaped, one line each.
TEST(InstallTask, RemoteTextInProgressLinesIsShownEscaped) {
    RecordingTerminal terminal(40);
    ProgressBar bar(terminal.output(), 1h);
    auto result = run_with_progress(
        [](const ProgressSender& progress) -> Result<actions::InstallationResult> {
            // Sent raw, these bytes would set the window title, sound as a control character and
            // break the line; the last one is not valid UTF-8.
            send_progress(progress, 0.1F, "Installing 1.8.9\x1b]0;owned\x07\r\nDone! \xff");
            send_progress(progress, 0.2F, "Installing 1.8.9-\xc3\xa9");
            return actions::InstallationResult::installed;
        },
        bar);
    ASSERT_TRUE(result);
    const std::string text = terminal.text();
    // In the raw string the backslashes are literal, so the control bytes must appear as visible
    // text. The three bytes after it are U+FFFD, which replaces the invalid byte.
    EXPECT_NE(
        text.find(k_clear + R"(Installing 1.8.9\x1b]0;owned\x07\r\nDone! )" + "\xef\xbf\xbd\n"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find(k_clear + "Installing 1.8.9-\xc3\xa9\n"), std::string::npos) << text;
    // The bar's own codes begin with ESC and "[", so only an unescaped title sequence could match
    // here.
    EXPECT_EQ(text.find("\x1b]"), std::string::npos) << text;
}

TEST(InstallTask, SenderCopiesThatOutliveTheTaskDoNotHoldTheFrontEnd) {
    ProgressBar bar(std::nullopt);
    // Lives until the test ends. A runner that waited for every sender copy to go away would hang
    // here rather than fail an expectation.
    std::optional<ProgressSender> kept;
    auto result = run_with_progress(
        [&kept](const ProgressSender& progress) -> Result<actions::InstallationResult> {
            kept = progress;  // as a started server's watcher would
            return actions::InstallationResult::nothing_installed;
        },
        bar);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, actions::InstallationResult::nothing_installed);
}

using testing::thread_cpu_seconds;

TEST(InstallTask, FrontEndSleepsWhileTheTaskWaits) {
    RecordingTerminal terminal(40);
    ProgressBar bar(terminal.output());
    double before = thread_cpu_seconds();
    auto result = run_with_progress(
        [](const ProgressSender& progress) -> Result<actions::InstallationResult> {
            std::this_thread::sleep_for(200ms);
            // Sent between two sleeps, so the waiting front end must also wake up for an update,
            // not only for the result.
            send_progress(progress, 0.5F, "half");
            std::this_thread::sleep_for(200ms);
            return actions::InstallationResult::installed;
        },
        bar);
    double used = thread_cpu_seconds() - before;
    ASSERT_TRUE(result);
    // A polling loop would use nearly all of the 400 ms.
    EXPECT_LT(used, 0.05) << used;
    EXPECT_NE(terminal.text().find("half\n"), std::string::npos);
}

}  // namespace
}  // namespace pellaro::cli
