#include "host/output_buffer.h"
#include "host/terminal_modes.h"
#include "host/terminal_signals.h"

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
    int status = 0;
};

template <typename Body, typename Parent>
ChildEnd run_child(Body body, bool terminal, Parent before_reading) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        terminal_signals::install(terminal);
        body();
        _exit(99);  // the body was to end the process
    }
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
    waitpid(pid, &end.status, 0);
    return end;
}

template <typename Body>
ChildEnd run_child(Body body, bool terminal = false) {
    return run_child(body, terminal, [](pid_t) {});
}

void hold(const std::string& text) { output_buffer::hold(text.data(), text.size()); }

TEST(TerminalSignals, AnEndBySignalWritesOutTheHeldOutputAndEndsByThatSignal) {
    for (int signal_number : {SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGXCPU, SIGRTMIN}) {
        SCOPED_TRACE(signal_number);
        ChildEnd end = run_child([&] {
            hold("          Grados...... 215\r\n");
            hold("          Minutos..... ");
            raise(signal_number);
        });
        EXPECT_EQ(end.output, "          Grados...... 215\r\n          Minutos..... ");
        ASSERT_TRUE(WIFSIGNALED(end.status)) << "status " << end.status;
        EXPECT_EQ(WTERMSIG(end.status), signal_number);
    }
}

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
    for (int i = 0; text.size() < 8000; ++i) text += std::to_string(i) + " ";
    ChildEnd end = run_child(
        [&] {
            fcntl(1, F_SETPIPE_SZ, 4096);  // the pipe fills halfway through
            hold(text);
            terminal_signals::write_held_output();
            _exit(0);
        },
        false,
        [](pid_t child) {
            usleep(200 * 1000);  // the child blocks on the full pipe meanwhile
            kill(child, SIGTERM);
        });
    EXPECT_EQ(end.output, text);
    ASSERT_TRUE(WIFSIGNALED(end.status));
    EXPECT_EQ(WTERMSIG(end.status), SIGTERM);
}

TEST(TerminalSignals, AReaderThatDoesNotReadCannotHoldUpAnEndBySignal) {
    std::string text;
    for (int i = 0; text.size() < 8000; ++i) text += std::to_string(i) + " ";
    bool ended_unread = false;
    ChildEnd end = run_child(
        [&] {
            fcntl(1, F_SETPIPE_SZ, 4096);
            hold(text);
            terminal_signals::write_held_output();  // blocks: nobody reads
            _exit(0);
        },
        false,
        [&](pid_t child) {
            usleep(200 * 1000);
            kill(child, SIGTERM);
            // The pipe is read only once the child has ended, or after 5 s.
            for (int waited_ms = 0; waited_ms < 5000 && !ended_unread; waited_ms += 10) {
                siginfo_t info{};
                ended_unread = waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                               info.si_pid == child;
                if (!ended_unread) usleep(10 * 1000);
            }
        });
    EXPECT_TRUE(ended_unread);
    ASSERT_TRUE(WIFSIGNALED(end.status));
    EXPECT_EQ(WTERMSIG(end.status), SIGTERM);
    EXPECT_GE(end.output.size(), 4096u);  // what the pipe took, in order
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
            terminal_modes::set_restore_sequence(restore);
            terminal_modes::note_drawn();
            hold("held ");
            raise(SIGTERM);
        });
        EXPECT_EQ(end.output, "held " + restore);
        ASSERT_TRUE(WIFSIGNALED(end.status));
        EXPECT_EQ(WTERMSIG(end.status), SIGTERM);
    }
}

TEST(TerminalSignals, HeldOutputTakesWhatFitsAndGoesOutWhole) {
    ChildEnd end = run_child([] {
        std::string block(5000, 'x');
        size_t held = output_buffer::hold(block.data(), block.size());
        held += output_buffer::hold(block.data(), block.size());
        if (held >= 2 * block.size()) _exit(97);  // the room is bounded
        if (output_buffer::held() != held) _exit(96);
        if (terminal_signals::write_held_output() != 0) _exit(95);
        if (output_buffer::held() != 0) _exit(94);
        _exit(0);
    });
    ASSERT_TRUE(WIFEXITED(end.status));
    EXPECT_EQ(WEXITSTATUS(end.status), 0);
    EXPECT_GT(end.output.size(), 5000u);
    EXPECT_EQ(end.output, std::string(end.output.size(), 'x'));
}

TEST(TerminalSignals, AFailedWriteOutIsReportedAndWhatWasHeldDropped) {
    ChildEnd end = run_child([] {
        int read_only = open("/dev/null", O_RDONLY);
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
            raise(SIGPIPE);
        },
        true);
    EXPECT_EQ(end.output, "");
    ASSERT_TRUE(WIFSIGNALED(end.status));
    EXPECT_EQ(WTERMSIG(end.status), SIGPIPE);
}

}  // namespace
