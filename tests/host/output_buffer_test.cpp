#include "host/streams/output_buffer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "io/clock.h"
#include "pc/host.h"

namespace {

// The buffer writes to descriptor 1: for the length of a test it is the
// descriptor given (a pipe's end, a file), and then the test's own again.
class StandardOutputAs {
public:
    explicit StandardOutputAs(int fd) : saved_(dup(1)) { dup2(fd, 1); }
    ~StandardOutputAs() {
        dup2(saved_, 1);
        close(saved_);
    }
    StandardOutputAs(const StandardOutputAs&) = delete;
    StandardOutputAs& operator=(const StandardOutputAs&) = delete;

private:
    int saved_;
};

struct Pipe {
    int read = -1, write = -1;
    Pipe() {
        int ends[2];
        EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
        read = ends[0];
        write = ends[1];
    }
    ~Pipe() {
        if (read >= 0) close(read);
        if (write >= 0) close(write);
    }
    // What is in the pipe now (the writing end closed first).
    std::string drain() {
        close(write);
        write = -1;
        std::string out;
        char block[4096];
        for (ssize_t n; (n = ::read(read, block, sizeof block)) > 0;) out.append(block, static_cast<size_t>(n));
        return out;
    }
};

size_t hold(const std::string& text) { return output_buffer::hold(text.data(), text.size()); }

// The room is fixed: a hold takes what fits and says how much, the rest is
// the caller's; what was held goes out whole and in order, and the room is
// all there again after it.
TEST(OutputBuffer, AHoldTakesWhatFitsAndAWriteOutSendsAllOfItInOrder) {
    constexpr size_t room = 8192;
    struct Case {
        std::vector<size_t> holds;   // sizes held one after another
        std::vector<size_t> taken;   // what each hold took
    };
    const Case cases[] = {
        {{3}, {3}},
        {{0}, {0}},
        {{room}, {room}},
        {{room, 1}, {room, 0}},
        {{5000, 5000}, {5000, room - 5000}},
        {{room - 1, 2, 1}, {room - 1, 1, 0}},
        {{room + 100}, {room}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(&c - cases));
        Pipe out;
        std::string expected;
        int error = -1;
        {
            StandardOutputAs redirected(out.write);
            char next = 'a';
            for (size_t i = 0; i < c.holds.size(); ++i) {
                std::string text(c.holds[i], next);
                next = static_cast<char>(next == 'z' ? 'a' : next + 1);
                size_t taken = hold(text);
                EXPECT_EQ(taken, c.taken[i]) << "hold " << i;
                expected += text.substr(0, taken);
                EXPECT_EQ(output_buffer::held(), expected.size());
            }
            error = output_buffer::write_out();
        }
        EXPECT_EQ(error, 0);
        EXPECT_EQ(output_buffer::held(), 0u);
        EXPECT_EQ(out.drain(), expected);
        EXPECT_EQ(hold(std::string(room, 'r')), room) << "the whole room again";
        {
            Pipe rest;
            StandardOutputAs redirected(rest.write);
            output_buffer::write_out();
        }
    }
}

// A writer that appends itself (the DOS kernel, through HeldOutput) adds
// to what the buffer holds, and it goes out with the rest.
TEST(OutputBuffer, BytesAppendedInPlaceGoOutWithTheHeldOnes) {
    Pipe out;
    {
        StandardOutputAs redirected(out.write);
        hold("held ");
        const size_t room = 8193;  // what the whole buffer holds, counted from one past its end
        HeldOutput appender{output_buffer::bytes(), output_buffer::length(), &room};
        EXPECT_TRUE(appender.append("and appended", 12));
        EXPECT_EQ(output_buffer::held(), 17u);
        EXPECT_EQ(output_buffer::write_out(), 0);
    }
    EXPECT_EQ(out.drain(), "held and appended");
}

// A write-out that fails says why and drops what was held: it cannot be
// written later either, and the next output starts from an empty buffer.
TEST(OutputBuffer, AFailedWriteOutGivesItsErrorAndDropsWhatWasHeld) {
    struct Case {
        const char* name;
        int expected_error;
    };
    const Case cases[] = {
        {"a descriptor open for reading only", EBADF},
        {"a full device", ENOSPC},
        {"a pipe whose reader is gone", EPIPE},
    };
    struct sigaction ignore {}, before{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &before);  // the write itself says EPIPE
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int fd = -1;
        Pipe broken;
        if (c.expected_error == EBADF) fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (c.expected_error == ENOSPC) fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
        if (c.expected_error == EPIPE) {
            close(broken.read);
            broken.read = -1;
            fd = dup(broken.write);
        }
        ASSERT_GE(fd, 0);
        int error = 0;
        {
            StandardOutputAs redirected(fd);
            hold("lost");
            error = output_buffer::write_out();
        }
        close(fd);
        EXPECT_EQ(error, c.expected_error);
        EXPECT_EQ(output_buffer::held(), 0u);
        Pipe out;
        {
            StandardOutputAs redirected(out.write);
            hold("next");
            EXPECT_EQ(output_buffer::write_out(), 0);
        }
        EXPECT_EQ(out.drain(), "next") << "nothing of the lost bytes";
    }
    sigaction(SIGPIPE, &before, nullptr);
}

// The end's write (write_rest) sends what has not gone out yet, as far as
// the descriptor takes it before the deadline, and what it sent is not sent
// again by a later write-out.
TEST(OutputBuffer, TheEndsWriteSendsOnlyWhatHasNotGoneOut) {
    Pipe out;
    {
        StandardOutputAs redirected(out.write);
        hold("first ");
        output_buffer::write_rest(monotonic_ms() + 1000);
        EXPECT_EQ(output_buffer::held(), 0u);
        hold("second");
        output_buffer::write_rest(monotonic_ms() + 1000);
        EXPECT_EQ(output_buffer::write_out(), 0);
    }
    EXPECT_EQ(out.drain(), "first second");
}

// A reader that does not read cannot hold the end's write past its
// deadline: it returns with what the pipe took, the rest still held.
TEST(OutputBuffer, TheEndsWriteToAFullPipeReturnsWithTheRestHeld) {
    Pipe out;
    fcntl(out.write, F_SETPIPE_SZ, 4096);
    std::string text(8192, 'f');
    size_t left = 0;
    {
        StandardOutputAs redirected(out.write);
        hold(text);
        output_buffer::write_rest(monotonic_ms() + 20);
        left = output_buffer::held();
    }
    std::string got = out.drain();
    EXPECT_GT(left, 0u);
    EXPECT_EQ(got.size() + left, text.size());
    EXPECT_EQ(got, std::string(got.size(), 'f'));
    // What is left is dropped by the next write-out to a descriptor that fails.
    int closed = open("/dev/null", O_RDONLY | O_CLOEXEC);
    {
        StandardOutputAs redirected(closed);
        output_buffer::write_out();
    }
    close(closed);
}

}  // namespace
