/*
 * Draws a one-line progress bar that a background thread repaints while the owner moves it and
 * prints lines above it. Position, draw time and the two end flags are shared under one mutex, and
 * each write to the terminal happens with it held, so bar and lines never interleave. Without an
 * output no thread is started and positions are merely recorded. Shutdown stops the thread first
 * and only then erases the bar.
 */
#include "ui/cli/progress_bar.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/cli/terminal.hpp"

namespace pellaro::cli {
namespace {

constexpr std::string_view k_green = "\x1b[32m";
constexpr std::string_view k_cyan = "\x1b[36m";
constexpr std::string_view k_reset = "\x1b[0m";
// Returns to the first column and erases the whole row, so a shorter text leaves no remains of a
// longer one.
constexpr std::string_view k_clear_line = "\r\x1b[2K";
// At most 20 draws a second from position changes; the steady redraw adds its own.
constexpr std::chrono::milliseconds k_min_draw_gap{50};

std::string coloured(std::string_view colour, std::string text) {
    if (text.empty()) {
        return text;
    }
    return std::string(colour) + text + std::string(k_reset);
}

}  // namespace

std::string render_bar(std::uint64_t position, std::uint64_t length, std::size_t width) {
    // A length of zero counts as complete, which also avoids dividing by zero.
    float fraction = length == 0 ? 1.0F : static_cast<float>(position) / static_cast<float>(length);
    fraction = std::clamp(fraction, 0.0F, 1.0F);
    std::string percent = std::to_string(static_cast<int>(fraction * 100.0F));
    // "[" + bar + "] [" + percent + "%] "
    std::size_t fixed = 7 + percent.size();
    // The sizes are unsigned, so a terminal narrower than the fixed part must give 0 here instead
    // of wrapping round to a huge width.
    std::size_t bar_width = width > fixed ? width - fixed : 0;

    float fill = fraction * static_cast<float>(bar_width);
    auto done = std::min(static_cast<std::size_t>(fill), bar_width);
    // The head takes one cell of the unfilled part. Position 40 of 100 at width 19 leaves 10
    // cells: done is 4, head 1 and rest 5, giving "[####>-----] [40%] ". At 0 or at full width
    // there is no head.
    std::size_t head = (fill > 0.0F && done < bar_width) ? 1 : 0;
    std::size_t rest = bar_width - done - head;
    std::string filled = std::string(done, '#') + (head == 1 ? ">" : "");
    std::string line = "[";
    line += coloured(k_green, filled);
    line += coloured(k_cyan, std::string(rest, '-'));
    line += "] [";
    line += percent;
    line += "%] ";
    return line;
}

std::uint64_t position_for(float fraction) {
    float product = fraction * 100.0F;
    // NaN needs its own test because it compares false with everything, and converting it or a
    // negative value to an unsigned integer is undefined.
    if (std::isnan(product) || product <= 0.0F) {
        return 0;
    }
    // 2^64 is exact in float; anything at or above it does not fit.
    if (product >= 18446744073709551616.0F) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return static_cast<std::uint64_t>(product);
}

std::optional<BarOutput> ProgressBar::stderr_output() {
    if (!terminal::stderr_is_interactive()) {
        return std::nullopt;
    }
    return BarOutput{terminal::write_stderr, terminal::stderr_width};
}

ProgressBar::ProgressBar(std::optional<BarOutput> output, std::chrono::milliseconds redraw_interval)
    : m_output(std::move(output)), m_redraw_interval(redraw_interval) {
    // Started in the constructor's body, when the mutex, flags and position that the thread uses
    // have been initialised.
    if (m_output) {
        m_redraw = std::thread([this] { redraw_loop(); });
    }
}

ProgressBar::~ProgressBar() {
    stop_redraw();
}

void ProgressBar::set_position(std::uint64_t position) {
    std::lock_guard lock(m_mutex);
    m_position = position;
    // The position is stored even when the draw is skipped; the next repaint shows it.
    if (std::chrono::steady_clock::now() - m_last_draw >= k_min_draw_gap) {
        draw_locked();
    }
}

std::uint64_t ProgressBar::position() const {
    std::lock_guard lock(m_mutex);
    return m_position;
}

void ProgressBar::println(std::string_view line) {
    std::lock_guard lock(m_mutex);
    if (!m_output || m_finished) {
        return;
    }
    // The line overwrites the bar's row, and the newline moves to a fresh row where the bar is
    // drawn again.
    m_output->write(std::string(k_clear_line) + std::string(line) + "\n");
    draw_locked();
}

void ProgressBar::finish_and_clear() {
    // Must come before the lock is taken: the redraw thread needs the mutex to leave its loop, so
    // joining it with the mutex held would deadlock.
    stop_redraw();
    std::lock_guard lock(m_mutex);
    if (m_output && !m_finished) {
        m_output->write(k_clear_line);
    }
    m_finished = true;
}

void ProgressBar::redraw_loop() {
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        draw_locked();
        // The wait releases the mutex, letting the owner work between repaints. The predicate ends
        // it early on a stop request and ignores spurious wake-ups.
        m_wake.wait_for(lock, m_redraw_interval, [this] { return m_stopping; });
    }
}

// The caller must hold m_mutex.
void ProgressBar::draw_locked() {
    if (!m_output || m_finished) {
        return;
    }
    m_output->write(std::string(k_clear_line) +
                    render_bar(m_position, k_length, m_output->width()));
    m_last_draw = std::chrono::steady_clock::now();
}

void ProgressBar::stop_redraw() {
    // True for a hidden bar and after an earlier stop, which lets the destructor run after
    // finish_and_clear().
    if (!m_redraw.joinable()) {
        return;
    }
    {
        // Setting the flag under the mutex keeps the wake-up from falling between the thread's
        // check of it and its wait.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_redraw.join();
}

}  // namespace pellaro::cli
