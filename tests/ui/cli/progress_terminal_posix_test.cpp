// The progress bar as a user sees it: the real program in a pseudo-terminal.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#if defined(__APPLE__)
#include <sys/ioctl.h>
#include <termios.h>
// libSystem's; declared in <util.h>, which the cross compiler's macOS headers lack.
extern "C" pid_t forkpty(int* leader, char* name, termios* settings, winsize* size);
#else
#include <pty.h>
#endif
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "support/fixture_service.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace pellaro::cli {
namespace {

// The status stays -1 if no child could be started; otherwise it is the exit code, or 128 plus the
// number of the signal that ended the program.
struct TerminalRun {
    int status = -1;
    std::string output;  // standard output and standard error as the terminal received them
};

// Runs the test build of the program on a terminal `columns` wide.
TerminalRun run_in_terminal(const std::vector<std::string>& args, const std::string& origin,
                            unsigned short columns) {
    // Everything the child needs is prepared before fork(): the test process has threads.
    std::vector<std::string> argv_text = {testing::cli_binary().string()};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of argv_text, so that vector must not grow or change from
    // here on.
    for (std::string& arg : argv_text) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    // The child gets these three variables and nothing else, so the environment of whoever runs
    // the tests cannot change the result.
    std::vector<std::string> env_text = {"PELLARO_TEST_ORIGIN=" + origin, "TERM=xterm",
                                         "HOME=/nonexistent"};
    std::vector<char*> envp;
    for (std::string& entry : env_text) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    // The order is rows, columns and two pixel sizes, which are left at 0.
    winsize size{24, columns, 0, 0};
    int terminal = -1;
    // Returns in both processes: the child gets 0 and has the terminal as its standard input,
    // output and error, while the parent gets the child's id and the other end in `terminal`.
    pid_t pid = forkpty(&terminal, nullptr, nullptr, &size);
    if (pid == 0) {
        // Only async-signal-safe calls may stand between fork and exec, since another thread may
        // have held a lock, such as the allocator's, at the moment of the fork.
        execve(argv[0], argv.data(), envp.data());
        // Reached only if execve failed. _exit skips the exit handlers and the buffered output
        // copied from the test process, and 127 then shows up as the run's status.
        _exit(127);
    }
    TerminalRun run;
    if (pid < 0) {
        ADD_FAILURE() << "forkpty failed";
        return run;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        pollfd fd{terminal, POLLIN, 0};
        if (std::chrono::steady_clock::now() > deadline || poll(&fd, 1, 1000) < 0) {
            kill(pid, SIGKILL);
            ADD_FAILURE() << "the program did not end";
            break;
        }
        char buffer[4096];
        ssize_t n = read(terminal, buffer, sizeof buffer);
        if (n > 0) {
            // A read may end in the middle of a line or an escape sequence, which does no harm
            // because the text is searched only once it is complete.
            run.output.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;  // EIO: the child closed the terminal
        }
    }
    close(terminal);
    int status = 0;
    // Reaps the child, so that no zombie is left behind. After the SIGKILL above the status
    // becomes 128 + 9 = 137.
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

// Removes just these three colour codes: "\x1b[32m##\x1b[0m" becomes "##". The clearing sequence
// "\x1b[2K" stays, because the test compares it.
std::string without_colours(std::string text) {
    for (std::string_view code : {"\x1b[32m", "\x1b[36m", "\x1b[0m"}) {
        for (auto at = text.find(code); at != std::string::npos; at = text.find(code)) {
            text.erase(at, code.size());
        }
    }
    return text;
}

TEST(ProgressTerminal, LinesAboveTheBarThenTheBarIsClearedBeforeTheClosingText) {
    testing::FixtureService service;
    testing::TempDir temp;
    const std::string dir = temp.path().string();
    TerminalRun run = run_in_terminal({"mmc", "-m", "1.8.9", "-d", dir}, service.base_url(), 60);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string& out = run.output;
    // Goes back to the first column and erases the line. This stands before each line printed
    // above the bar, which would otherwise be written over the bar's remains.
    const std::string clear = "\r\x1b[2K";

    // The terminal turns each newline into "\r\n". It adds no breaks at column 60, so this longer
    // message can be searched for in one piece.
    auto first_line = out.find(clear +
                               "Generating MMC/Prism instance for 1.8.9 using Fabric Loader "
                               "0.17.0-beta.1 to " +
                               dir + "\r\n");
    auto done_line = out.find(clear + "Done!\r\n");
    auto closing = out.find(
        "Installation complete!\r\n"
        "Pellaro has been successfully installed.\r\n"
        "Most mods require that you also download the Pellaro Standard Libraries mod and place it "
        "in your mods folder.\r\n"
        "You can find it at https://modrinth.com/mod/pellaro-standard-libraries\r\n");
    ASSERT_NE(first_line, std::string::npos) << out;
    ASSERT_NE(done_line, std::string::npos) << out;
    ASSERT_NE(closing, std::string::npos) << out;
    // Finding the three texts is not enough; these two checks pin their order.
    EXPECT_LT(first_line, done_line);
    EXPECT_LT(done_line, closing);

    // After "Done!" (fraction 1.0) the bar is full, drawn across the whole width, then removed.
    std::string full = "[" + std::string(50, '#') + "] [100%] ";
    // The full bar is exactly 60 columns: 1 for "[", 50 for the marks, 2 for "] ", 6 for "[100%]"
    // and 1 for the last space. The search runs backwards from the closing text to find the last
    // bar drawn.
    auto last_bar = out.rfind(clear + "[", closing);
    ASSERT_NE(last_bar, std::string::npos);
    std::string tail = without_colours(out.substr(last_bar, closing - last_bar));
    // An exact match, so nothing but the clearing sequence may stand between the last bar and the
    // closing text.
    EXPECT_EQ(tail, clear + full + clear) << tail;
    // The colours were stripped from the tail, so this checks separately that the program did send
    // green.
    EXPECT_NE(out.find("\x1b[32m"), std::string::npos);
}

}  // namespace
}  // namespace pellaro::cli
