#include "host/streams/input_reader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// No signal events: a wait waits for the input alone.
int no_wake() { return -1; }

// The wake descriptor a test hands the reader (readable: an event waits).
int wake_fd = -1;
int test_wake() { return wake_fd; }

// The kinds of input the reader treats apart, each holding `text` from its
// start, written whole (a pipe's writer closed after it).
enum class Kind { File, Pipe, Socket };

struct Input {
    int fd = -1;      // what the reader reads
    int other = -1;   // a socket's other end
    std::string path;

    Input(Kind kind, const std::string& text) {
        if (kind == Kind::File) {
            char name[] = "/tmp/dmsconv-input-XXXXXX";
            fd = mkstemp(name);
            path = name;
            EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
            lseek(fd, 0, SEEK_SET);
        } else if (kind == Kind::Pipe) {
            int ends[2];
            EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
            if (text.size() > 60000) fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
            EXPECT_EQ(write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
            close(ends[1]);
            fd = ends[0];
        } else {
            int ends[2];
            EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
            EXPECT_EQ(write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
            shutdown(ends[1], SHUT_WR);
            fd = ends[0];
            other = ends[1];
        }
    }
    ~Input() {
        close(fd);
        if (other >= 0) close(other);
        if (!path.empty()) std::remove(path.c_str());
    }
    struct stat found() const {
        struct stat st {};
        fstat(fd, &st);
        return st;
    }
    // What the next reader of the same input gets: everything left.
    std::string rest() const {
        std::string out;
        char block[4096];
        for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;) out.append(block, static_cast<size_t>(n));
        return out;
    }
};

const char* name_of(Kind kind) { return kind == Kind::File ? "file" : kind == Kind::Pipe ? "pipe" : "socket"; }

// Reads up to `count` bytes by read(); stops at the end of the input.
std::string take(InputReader& reader, size_t count) {
    std::string got;
    for (uint8_t byte = 0; got.size() < count;) {
        HostIo io = reader.read(&byte);
        EXPECT_EQ(io.error, 0);
        if (io.count == 0) break;
        got += static_cast<char>(byte);
    }
    return got;
}

// The program never consumes more than it used: once it gives the input
// back, the next reader of the same file, pipe or socket starts right after
// the last byte it took; from a file or a pipe also after the LF of a last
// CR (one line end), which a socket, read a byte at a time, cannot leave
// unread once looked at.
TEST(InputReader, TheNextReaderStartsRightAfterTheLastByteTaken) {
    const std::string block_of_x(64 * 1024 - 1, 'x');  // a CR at the end of a 64 KiB block
    struct Case {
        std::string text;
        size_t taken;
        std::string rest;
    };
    const Case cases[] = {
        {"45\n30\n30\n\n", 0, "45\n30\n30\n\n"},
        {"45\n30\n30\n\n", 3, "30\n30\n\n"},
        {"45\n30\n30\n\n", 10, ""},
        {"45\n30\n30\n\n", 99, ""},
        {"45\r\n30\r\n", 3, "30\r\n"},      // the CR's LF goes with it
        {"45\r\r\n30", 3, "\r\n30"},        // a CR after a CR: no LF follows the first
        {"45\r", 3, ""},
        {"45\rx", 3, "x"},
        {block_of_x + "\r\nrest", block_of_x.size() + 1, "rest"},  // the LF beyond the block
        {block_of_x + "\rrest", block_of_x.size() + 1, "rest"},
        {block_of_x + "yz\r\nrest", block_of_x.size() + 1, "z\r\nrest"},  // a block and a byte
    };
    for (Kind kind : {Kind::File, Kind::Pipe, Kind::Socket}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name_of(kind)) + ", case " + std::to_string(&c - cases));
            Input input(kind, c.text);
            std::string got;
            {
                InputReader reader(input.fd, input.found(), no_wake);
                got = take(reader, c.taken);
                EXPECT_EQ(reader.give_back(), 0);
                EXPECT_EQ(reader.give_back(), 0) << "a second give-back moves nothing";
            }  // and neither does the destructor's
            EXPECT_EQ(got, c.text.substr(0, c.taken));
            EXPECT_EQ(input.rest(), kind == Kind::Socket ? c.text.substr(got.size()) : c.rest);
        }
    }
}

// Past the end every read says so (count 0, no error), for every kind.
TEST(InputReader, TheEndOfTheInputStaysTheEnd) {
    for (Kind kind : {Kind::File, Kind::Pipe, Kind::Socket}) {
        SCOPED_TRACE(name_of(kind));
        Input input(kind, "ab");
        InputReader reader(input.fd, input.found(), no_wake);
        EXPECT_EQ(take(reader, 9), "ab");
        for (int i = 0; i < 3; ++i) {
            uint8_t byte = 0;
            HostIo io = reader.read(&byte);
            EXPECT_EQ(io.count, 0u);
            EXPECT_EQ(io.error, 0);
        }
        Input empty(kind, "");
        InputReader none(empty.fd, empty.found(), no_wake);
        EXPECT_EQ(take(none, 9), "");
    }
}

// What a block read brought in is at hand without a wait (a file's and a
// pipe's, not a socket's, which is read a byte at a time); taking it is a
// read, and what is taken that way is used like any read byte.
TEST(InputReader, BytesOfTheBlockAreAtHandAndCountAsTaken) {
    struct Case {
        Kind kind;
        bool at_hand;
    };
    for (const Case& c : {Case{Kind::File, true}, Case{Kind::Pipe, true}, Case{Kind::Socket, false}}) {
        SCOPED_TRACE(name_of(c.kind));
        Input input(c.kind, "abc\ndef");
        InputReader reader(input.fd, input.found(), no_wake);
        uint8_t byte = 0;
        EXPECT_FALSE(reader.take_at_hand(&byte)) << "nothing read yet";
        EXPECT_EQ(take(reader, 1), "a");
        EXPECT_EQ(reader.take_at_hand(&byte), c.at_hand);
        if (c.at_hand) {
            EXPECT_EQ(byte, 'b');
        }
        EXPECT_EQ(reader.give_back(), 0);
        EXPECT_EQ(input.rest(), c.at_hand ? "c\ndef" : "bc\ndef");
    }
}

// A read that waits on an empty pipe ends when a signal event waits (the
// wake descriptor is readable): EINTR, nothing consumed, and the input is
// read as before once the event is handled.
TEST(InputReader, AWaitEndsForASignalEventAndLosesNothing) {
    int input[2], wake[2];
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(wake, O_CLOEXEC), 0);
    wake_fd = wake[0];
    struct stat found {};
    fstat(input[0], &found);
    {
        InputReader reader(input[0], found, test_wake);
        ASSERT_EQ(write(wake[1], "!", 1), 1);
        uint8_t byte = 0;
        HostIo io = reader.read(&byte);
        EXPECT_EQ(io.count, 0u);
        EXPECT_EQ(io.error, EINTR);
        char event = 0;
        ASSERT_EQ(read(wake[0], &event, 1), 1);  // the event handled
        ASSERT_EQ(write(input[1], "7\n8\n", 4), 4);
        close(input[1]);
        io = reader.read(&byte);
        EXPECT_EQ(io.count, 1u);
        EXPECT_EQ(byte, '7');
        EXPECT_EQ(reader.give_back(), 0);
    }
    char rest[8] = {};
    EXPECT_EQ(read(input[0], rest, sizeof rest), 3);
    EXPECT_STREQ(rest, "\n8\n");
    wake_fd = -1;
    close(input[0]);
    close(wake[0]);
    close(wake[1]);
}

}  // namespace
