// Where the stand-in PC meets the real world: the terminal host (the real
// program) or the scripted host (tests).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "pc/machine.h"
#include "pc/settings.h"

class PcMemory;

// What a host read or write did: bytes moved, or the errno that stopped it.
struct HostIo {
    size_t count = 0;
    int error = 0;
};

// Standard output that the host holds and lets the DOS kernel append to
// itself, so the usual write of a byte makes no call into the host. Bytes
// [0, *length) are held. The kernel appends only while *length + count
// stays below *room (the host sets the room to 0 when it must see every
// write); every other write goes to Host::write_output. A host that holds
// nothing this way leaves bytes null. The host's own writes append the same
// way.
struct HeldOutput {
    char* bytes = nullptr;
    volatile int* length = nullptr;
    const volatile size_t* room = nullptr;

    // Appends the `count` bytes when they fit below the room; false, with
    // nothing appended, when they do not. The bytes are stored before the
    // new length, since a signal handler may write out what is held at any
    // moment.
    bool append(const void* from, size_t count) const {
        auto at = static_cast<size_t>(*length);
        if (at + count >= *room) return false;
        if (count == 1) {
            bytes[at] = *static_cast<const char*>(from);  // the usual write: no call for one byte
        } else {
            std::memcpy(bytes + at, from, count);
        }
        std::atomic_signal_fence(std::memory_order_release);  // the bytes, then their length
        *length = static_cast<int>(at + count);
        return true;
    }
};

// A scroll of a window of video memory, reported before the BIOS moves the
// cells, so a renderer can scroll what it shows instead of redrawing.
struct ScrollEvent {
    uint32_t page_linear = 0;  // linear address of the page
    uint8_t columns = 80;      // row length of the mode
    uint8_t top = 0, bottom = 0, left = 0, right = 0;  // 0-based window
    uint8_t lines = 0;         // 0 blanks the window
    uint8_t fill_attribute = 0x07;
};

class Host {
public:
    virtual ~Host() = default;

    virtual HandleKind handle_kind(int handle) = 0;

    // Handle 0 when it is not the console: one byte. count 0 is the end.
    virtual HostIo read_input(uint8_t* byte) = 0;
    // Handle 0 when it is not the console: the next byte, only when it is at
    // hand (reading it cannot wait, so buffered output need not go out
    // first). False: use read_input.
    virtual bool input_at_hand(uint8_t*) { return false; }
    // Whether a read of handle 0, when it is not the console, can wait (a
    // regular file never makes it wait): held output goes out before one.
    virtual bool input_can_wait() { return true; }
    // Handle 1 when it is not the console; the host may buffer.
    virtual HostIo write_output(const uint8_t* bytes, size_t count) = 0;
    virtual HeldOutput held_output() { return {}; }
    virtual HostIo flush_output() = 0;

    // The keyboard: BIOS key codes, AH the scan code and AL the character.
    // With wait false, returns false at once when no key is there; with wait
    // true, blocks (without spinning) until one is.
    virtual bool next_key(uint16_t& code, bool wait) = 0;

    // The screen: the stand-in reports changes and asks for a present before
    // every wait for input and at the end.
    virtual void video_scrolled(const ScrollEvent&) {}
    virtual void present() {}
    virtual void bell() {}

    virtual void delay_ms(unsigned) {}
    // "NAME=value" strings, valid while the host lives, each followed by a
    // 0 byte as a C string is: only those a DOS environment can hold, none
    // empty and none with a 0 byte in it (the strings of a process's
    // environment never have one).
    virtual std::vector<std::string_view> environment() = 0;

    // The process has ended (the DOS exit, or an abort): does not return.
    // The real program's host ends the Linux process; a host of the tests
    // throws ProcessExit to the test that ran the program.
    [[noreturn]] virtual void end_process(int exit_code, bool through_int20) {
        throw ProcessExit{exit_code, through_int20};
    }
};
