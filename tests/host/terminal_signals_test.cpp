/*
 * Each test forks a child whose standard output is a pipe, lets it hold output and meet a signal,
 * and then checks the bytes that arrived and the way the child ended. The fork is needed because
 * most of these signals end the process that gets them, and the test runner has to survive. Checks
 * inside the child are reported through its exit code, with a different nonzero number for each
 * step where there are several, since a failed expectation there would stay in the child's memory.
 */
#include "host/streams/output_buffer.h"
#include "host/terminal/terminal_modes.h"
#include "host/terminal/terminal_signals.h"
#include "io/descriptors.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

// What a child process wrote to its standard output (a pipe), and how it
// ended. The child runs body, which must not return.
struct ChildEnd {
    std::string output;
    // The raw value from waitpid: WIFEXITED or WIFSIGNALED must be asked before an exit code or a
    // signal number is taken from it.
    int status = 0;
};

// How the child's signal handling starts: in full, in full with a
// terminal, or held back as a run without a terminal starts.
enum class Start { Redirected, Terminal, HeldBack };

// before_reading runs in the parent with the child's pid before a byte is read, so a child that
// writes more than the pipe takes stays blocked meanwhile. The body works on the child's copy of
// memory: what it changes in captured variables never reaches the parent.
template <typename Body, typename Parent>
ChildEnd run_child(Body body, Start start, Parent before_reading) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
        // Redirected before the signal handling is set up, so whatever a handler writes to
        // descriptor 1 already goes into the pipe.
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        if (start == Start::HeldBack) {
            terminal_signals::hold_back();
        } else {
            terminal_signals::install(start == Start::Terminal);
        }
        body();
        // _exit rather than exit, so that the stdio buffers and exit handlers copied from the
        // parent do not run a second time in the child.
        _exit(99);  // the body was to end the process
    }
    // While the parent keeps a write end open, read never returns 0, and the loop below would wait
    // forever after the child's end.
    close(fds[1]);
    before_reading(pid);
    ChildEnd end;
    char buffer[256];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        end.output.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    // Comes after the reading: a child blocked on a full pipe cannot end, so waiting for it first
    // could hang both processes.
    waitpid(pid, &end.status, 0);
    return end;
}

template <typename Body>
ChildEnd run_child(Body body, Start start = Start::Redirected) {
    return run_child(body, start, [](pid_t) {});
}

// Drops the count of bytes taken, so a text too long for the buffer would be cut without notice;
// the longest ones here are just over 8000 bytes.
void hold(const std::string& text) { output_buffer::hold(text.data(), text.size()); }

TEST(TerminalSignals, AnEndBySignalWritesOutTheHeldOutputAndEndsByThatSignal) {
    for (int signal_number : {SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGXCPU, SIGRTMIN}) {
        SCOPED_TRACE(signal_number);
        ChildEnd end = run_child([&] {
            hold("          Grados...... 215\r\n");
            hold("          Minutos..... ");
            // raise returns only after a handler has run, so a child that outlives the signal goes
            // on to exit code 99 and fails the WIFSIGNALED check.
            raise(signal_number);
        });
        EXPECT_EQ(end.output, "          Grados...... 215\r\n          Minutos..... ");
        ASSERT_TRUE(WIFSIGNALED(end.status)) << "status " << end.status;
        EXPECT_EQ(WTERMSIG(end.status), signal_number);
    }
}

// Bytes already written must leave the buffer: if they stayed, the signal would send "first first
// second".
TEST(TerminalSignals, OutputWrittenOutBeforeTheSignalIsNotWrittenTwice) {
    ChildEnd end = run_child([] {
        hold("first ");
        if (terminal_signals::write_held_output() != 0) _exit(98);
        hold("second");
        raise(SIGTERM);
    });
    EXPECT_EQ(end.output, "first second");
    ASSERT_TRUE(WIFSIGNALED(end.status));
    EXPECT_EQ(WTERMSIG(end.status), SIGTERM);
}

TEST(TerminalSignals, ASignalDuringABlockedWriteOutLosesNothingAndRepeatsNothing) {
    std::string text;
    // Counting numbers make nearly every stretch of the text different, so a lost or repeated
    // piece shows up in the comparison, which a run of one letter could hide.
    for (int i = 0; text.size() < 8000; ++i) text += std::to_string(i) + " ";
    ChildEnd end = run_child(
        [&] {
            fcntl(1, F_SETPIPE_SZ, 4096);  // the pipe fills halfway through
            hold(text);
            terminal_signals::write_held_output();
            _exit(0);
        },
        Start::Redirected,
        [](pid_t child) {
            usleep(200 * 1000);  // the child blocks on the full pipe meanwhile
            // kill does not wait for the child. The parent goes straight on to its read loop and
            // empties the pipe, which gives the ending child room for the rest of the text.
            kill(child, SIGTERM);
        });
    EXPECT_EQ(end.output, text);
    ASSERT_TRUE(WIFSIGNALED(end.status));
    EXPECT_EQ(WTERMSIG(end.status), SIGTERM);
}

TEST(TerminalSignals, AReaderThatDoesNotReadCannotHoldUpAnEndBySignal) {
    std::string text;
    for (int i = 0; text.size() < 8000; ++i) text += std::to_string(i) + " ";
    // Can be set through the reference because the hook runs in the parent, unlike the child's
    // body.
    bool ended_unread = false;
    ChildEnd end = run_child(
        [&] {
            fcntl(1, F_SETPIPE_SZ, 4096);
            hold(text);
            terminal_signals::write_held_output();  // blocks: nobody reads
            _exit(0);
        },
        Start::Redirected,
        [&](pid_t child) {
            usleep(200 * 1000);
            kill(child, SIGTERM);
            // The pipe is read only once the child has ended, or after 5 s.
            for (int waited_ms = 0; waited_ms < 5000 && !ended_unread; waited_ms += 10) {
                // With WNOHANG, waitid also returns 0 when the child is still running; si_pid then
                // stays at the zero set here, hence the comparison with the pid. WNOWAIT leaves
                // the ended child to be collected by waitpid in run_child.
                siginfo_t info{};
                ended_unread = waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                               info.si_pid == child;
                if (!ended_unread) usleep(10 * 1000);
            }
        });
    // After 5 s the hook gives up and the reading starts, so a child that was held up fails here
    // instead of hanging the run.
    EXPECT_TRUE(ended_unread);
    ASSERT_TRUE(WIFSIGNALED(end.status));
    EXPECT_EQ(WTERMSIG(end.status), SIGTERM);
    EXPECT_GE(end.output.size(), 4096u);  // what the pipe took, in order
    // How much got through is not fixed, so the output is compared with the beginning of the text
    // of the same length.
    EXPECT_EQ(end.output, text.substr(0, end.output.size()));
}

TEST(TerminalSignals, AnEndBySignalSendsTheRestoreSequenceWholeAtAnyLength) {
    for (size_t length : {20u, 270u, 3000u}) {
        SCOPED_TRACE(length);
        std::string restore;
        for (size_t i = 0; restore.size() < length; ++i) restore += static_cast<char>('a' + i % 26);
        ChildEnd end = run_child([&] {
            terminal_modes::own_terminal(1, nullptr);  // a pipe: nothing to set back but the bytes
            terminal_modes::set_restore_sequence("an older and shorter one");
            // The second sequence must replace the first, which has 24 bytes: at length 20 nothing
            // of the longer old one may remain, at 270 and 3000 the new one must not be cut to the
            // old size.
            terminal_modes::set_restore_sequence(restore);
            terminal_modes::note_drawn();
            hold("held ");
            raise(SIGTERM);
        });
        EXPECT_EQ(end.output, restore + "held ");  // the terminal given back first
        ASSERT_TRUE(WIFSIGNALED(end.status));
        EXPECT_EQ(WTERMSIG(end.status), SIGTERM);
    }
}

TEST(TerminalSignals, HeldOutputTakesWhatFitsAndGoesOutWhole) {
    ChildEnd end = run_child([] {
        std::string block(5000, 'x');
        size_t held = output_buffer::hold(block.data(), block.size());
        held += output_buffer::hold(block.data(), block.size());
        // A sum of 10000 would mean that nothing was refused; anything less shows that hold took
        // only a part and said so.
        if (held >= 2 * block.size()) _exit(97);  // the room is bounded
        if (output_buffer::held() != held) _exit(96);
        if (terminal_signals::write_held_output() != 0) _exit(95);
        if (output_buffer::held() != 0) _exit(94);
        _exit(0);
    });
    ASSERT_TRUE(WIFEXITED(end.status));
    EXPECT_EQ(WEXITSTATUS(end.status), 0);
    // The first block went in whole and the second in part. The exact count stays in the child, as
    // an exit code has only 8 bits.
    EXPECT_GT(end.output.size(), 5000u);
    EXPECT_EQ(end.output, std::string(end.output.size(), 'x'));
}

TEST(TerminalSignals, AFailedWriteOutIsReportedAndWhatWasHeldDropped) {
    ChildEnd end = run_child([] {
        int read_only = open("/dev/null", O_RDONLY);
        // Writing to a descriptor opened for reading only fails with EBADF. This also closes the
        // child's last write end of the pipe, so the parent reads end of file.
        dup2(read_only, 1);
        hold("lost");
        int error = terminal_signals::write_held_output();
        _exit(error == EBADF && output_buffer::held() == 0 ? 0 : 1);
    });
    ASSERT_TRUE(WIFEXITED(end.status));
    EXPECT_EQ(WEXITSTATUS(end.status), 0);
}

TEST(TerminalSignals, ABrokenPipeWritesNothingMoreAndEndsBySigpipe) {
    ChildEnd end = run_child(
        [] {
            hold("never");
            // Raised by hand while the pipe still has its reader, so that any byte written by the
            // handling would arrive and be seen.
            raise(SIGPIPE);
        },
        Start::Terminal);
    EXPECT_EQ(end.output, "");
    ASSERT_TRUE(WIFSIGNALED(end.status));
    EXPECT_EQ(WTERMSIG(end.status), SIGPIPE);
}

// Held back, an ending signal waits (blocked) until the handlers come, or
// until the end lets it through to its default action; one ignored at start
// stays ignored either way.
struct HeldBackCase {
    const char* what;
    int signal_number;
    bool ignored_at_start;
    bool then_installed;  // else let through at the end
    const char* output;
    int ended_by;  // 0: the child went on and ended itself
};

TEST(TerminalSignals, HeldBackSignalsArriveWhenTheHandlersComeOrAtTheEnd) {
    // clang-format off
    const HeldBackCase cases[] = {
        // what                           signal     ignored  installed  output           ended by
        {"to its handler",                SIGTERM,   false,   true,      "went on, held", SIGTERM},
        {"a real-time one to its handler", SIGRTMIN, false,   true,      "went on, held", SIGRTMIN},
        {"through at the end",            SIGHUP,    false,   false,     "went on, ",     SIGHUP},
        {"ignored, with the handlers",    SIGUSR1,   true,    true,      "went on, held", 0},
        {"ignored, through at the end",   SIGUSR2,   true,    false,     "went on, held", 0},
    };
    // clang-format on
    for (const HeldBackCase& c : cases) {
        SCOPED_TRACE(c.what);
        ChildEnd end = run_child(
            [&] {
                // Set after hold_back has run but before install or let_through, so those two must
                // leave an ignored signal ignored.
                if (c.ignored_at_start) signal(c.signal_number, SIG_IGN);
                hold("held");
                raise(c.signal_number);
                // Goes straight to descriptor 1, past the buffer, and so comes out ahead of
                // "held", which was stored earlier.
                write_whole(1, "went on, ", 9);  // it waits: nothing happened yet
                if (c.then_installed) {
                    terminal_signals::install(false);
                } else {
                    // The default action of SIGHUP ends the child here without writing the buffer,
                    // so that row expects "went on, " alone. An ignored signal lets the child
                    // reach the write below.
                    terminal_signals::let_through();
                }
                terminal_signals::write_held_output();
                _exit(0);
            },
            Start::HeldBack);
        EXPECT_EQ(end.output, c.output);
        if (c.ended_by == 0) {
            ASSERT_TRUE(WIFEXITED(end.status)) << "status " << end.status;
            EXPECT_EQ(WEXITSTATUS(end.status), 0);
        } else {
            ASSERT_TRUE(WIFSIGNALED(end.status)) << "status " << end.status;
            EXPECT_EQ(WTERMSIG(end.status), c.ended_by);
        }
    }
}

// The same steps run before and after install: one SIGINT gives one Break, and the next call finds
// nothing. Unlike the ending signals, SIGINT gets through while those are held back.
TEST(TerminalSignals, BreakIsAnEventWithoutTheSelfPipeAndWithIt) {
    ChildEnd end = run_child(
        [] {
            terminal_signals::Event event{};
            if (terminal_signals::wake_fd() != -1) _exit(1);  // no pipe while nothing can wait
            raise(SIGINT);
            if (!terminal_signals::next_event(event) || event != terminal_signals::Event::Break) _exit(2);
            if (terminal_signals::next_event(event)) _exit(3);
            terminal_signals::install(false);
            // Descriptors 0 to 2 are the standard streams, so a pipe of its own must lie above
            // them.
            if (terminal_signals::wake_fd() < 3) _exit(4);
            raise(SIGINT);
            if (!terminal_signals::next_event(event) || event != terminal_signals::Event::Break) _exit(5);
            if (terminal_signals::next_event(event)) _exit(6);
            _exit(0);
        },
        Start::HeldBack);
    ASSERT_TRUE(WIFEXITED(end.status)) << "status " << end.status;
    // The code names the step that failed: 5, for example, means that no Break came after install.
    EXPECT_EQ(WEXITSTATUS(end.status), 0);
}

}  // namespace
