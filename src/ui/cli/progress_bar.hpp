#pragma once
// The progress bar of an install: one line "[####>-----] [40%] " at the bottom of the terminal,
// lines printed above it, redrawn every 100 ms by a thread of its own so that it follows the
// terminal's width. Hidden entirely (nothing written) when standard error is not an interactive
// terminal.
// Threading: the owner calls set_position/println/finish_and_clear from one thread; the redraw
// thread shares the state under the bar's own lock.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace pellaro::cli {

// Where a visible bar draws: a writer and the current width in columns.
struct BarOutput {
    std::function<void(std::string_view)> write;
    std::function<std::size_t()> width;
};

class ProgressBar {
  public:
    static constexpr std::uint64_t k_length = 100;
    static constexpr std::chrono::milliseconds k_redraw_interval{100};

    // A bar on standard error; hidden when it is not an interactive terminal.
    static std::optional<BarOutput> stderr_output();

    // Starts at position 0; draws through `output`, or nothing at all when it is absent.
    explicit ProgressBar(std::optional<BarOutput> output,
                         std::chrono::milliseconds redraw_interval = k_redraw_interval);
    // Stops redrawing; the bar stays on screen unless finish_and_clear() was called.
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // Whether the bar draws at all (standard error is a terminal).
    bool visible() const { return m_output.has_value(); }
    void set_position(std::uint64_t position);
    std::uint64_t position() const;
    // Prints `line` above the bar; it stays when the bar goes.
    void println(std::string_view line);
    // Stops redrawing and removes the bar from the terminal. Later calls draw nothing.
    void finish_and_clear();

  private:
    void redraw_loop();
    void draw_locked();
    void stop_redraw();

    std::optional<BarOutput> m_output;
    std::chrono::milliseconds m_redraw_interval;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::uint64_t m_position = 0;
    bool m_finished = false;
    bool m_stopping = false;
    std::chrono::steady_clock::time_point m_last_draw{};
    std::thread m_redraw;
};

// The bar line for `position` out of `length` at `width` columns, with its colour codes:
// "[" done part in green ("#" then the head ">"), rest in cyan ("-"), "] [<percent>%] ".
std::string render_bar(std::uint64_t position, std::uint64_t length, std::size_t width);

// The bar position for a fraction: fraction × 100 without its fractional part; negative and
// not-a-number give 0, beyond the unsigned 64-bit range gives its largest value.
std::uint64_t position_for(float fraction);

}  // namespace pellaro::cli
