// The stand-in's DOS kernel: INT 21h and INT 20h, the process's PSP,
// memory block and environment, the Ctrl-Break flag, and handles 0 and 1
// on the host's standard input and output.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>
#include <vector>

#include "pc/host.h"
#include "pc/keyboard_bios.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/settings.h"
#include "pc/video_bios.h"

class DosKernel {
public:
    DosKernel(Machine& machine, PcMemory& memory, Host& host, VideoBios& video, KeyboardBios& keyboard,
              const DosSettings& settings);

    // Builds the environment block, the PSP and the memory block; gives the PSP.
    uint16_t load_process(std::vector<std::string_view> environment);

    // INT 21h, every call of it: the stand-in's direct path to DOS and the
    // route of its vector both come here. The calls a run makes most are
    // served first: the write behind every byte the program writes (one
    // byte that the held output takes is appended inline), the vectors'
    // gets and sets at start and end, and the read behind every byte it
    // reads; the rest by interrupt21. Every call here is the last thing
    // done, so the busiest call needs no frame.
    [[gnu::always_inline]] void serve21(Registers& regs) {
        if (hold_written(regs)) [[likely]]
            return;
        switch (regs.ah()) {
        case 0x40:  // write to a handle
            write_handle(regs);
            return;
        case 0x25:  // set interrupt vector
            memory_.set_vector(regs.al(), FarPtr{regs.ds, regs.dx});
            return;
        case 0x35: {  // get interrupt vector
            FarPtr v = memory_.vector(regs.al());
            regs.es = v.segment;
            regs.bx = v.offset;
            return;
        }
        case 0x3F:  // read from a handle
            read_handle(regs);
            return;
        default:
            interrupt21(regs);
            return;
        }
    }

    void interrupt20(Registers& regs);

    bool break_checking() const { return break_checking_; }
    uint16_t block_end_segment() const { return block_end_; }
    uint16_t psp() const { return psp_; }

    // Output to a redirected handle 1 that could not be written (the errno
    // of the first failure; 0 when all of it arrived).
    int output_failure() const { return output_failure_; }
    bool ended_through_int20() const { return ended_through_int20_; }
    // Hands what the host buffered to its destination; a failure counts as
    // lost output. `raise` makes it a critical error as a device write would.
    void flush_standard_output(bool raise);

    // DOS error codes handed to the critical-error handler (low byte of DI).
    static uint8_t critical_code_for_errno(int error, bool device);

private:
    // INT 21h, every service serve21 does not serve first; kept out of
    // line, so that serve21 stays small.
    [[gnu::noinline]] void interrupt21(Registers& regs);

    // AH=3Fh for one byte of redirected input already at hand; false when
    // it is not that call or no byte is at hand (read_handle_waiting then
    // serves it).
    bool read_byte_at_hand(Registers& regs) {
        if (regs.bx != 0 || regs.cx != 1 || kind(0) == HandleKind::Console) return false;
        uint8_t byte = 0;
        if (!dos_text_byte(byte, [&](uint8_t& next) { return host_.input_at_hand(&next); })) return false;
        memory_.set_byte(FarPtr{regs.ds, regs.dx}, byte);
        regs.ax = 1;
        regs.carry = false;
        return true;
    }

    // AH=40h of one byte to handle 1 when the held output has room for it:
    // appended to it here, with no call. False when it is not that call or
    // there is no room (write_handle then serves it).
    bool hold_written(Registers& regs) {
        // BX and CX, handle 1 and one byte, compared as one (the compiler
        // reads the two adjacent words at once).
        if (regs.ah() != 0x40 || (regs.bx | uint32_t{regs.cx} << 16) != 0x00010001) return false;
        HeldOutput held = held_;  // in registers: the byte's store may alias the members
        uint8_t byte = memory_.byte(FarPtr{regs.ds, regs.dx}.linear());
        if (!held.append(&byte, 1)) return false;
        regs.ax = 1;
        regs.carry = false;
        return true;
    }

    // The CX bytes at DS:DX in place in memory, or null when they wrap
    // within their segment or at 1 MiB.
    const uint8_t* bytes_in_place(const Registers& regs) const {
        uint32_t linear = FarPtr{regs.ds, regs.dx}.linear();
        if (uint32_t{regs.dx} + regs.cx > 0x10000 || linear + regs.cx > PcMemory::size_bytes) return nullptr;
        return memory_.data() + linear;
    }

    static HeldOutput nothing_held();
    HandleKind kind(uint16_t handle) const { return handle_kinds_[handle == 0 ? 0 : 1]; }
    void console_output(uint8_t byte);
    void standard_output(const uint8_t* bytes, size_t count, Registers& regs);
    // A write that did not take all its bytes (io, the first attempt): the
    // critical error's answer decides, as a device's would.
    [[gnu::noinline]] void output_failed(const uint8_t* bytes, size_t count, HostIo io, Registers& regs);
    // AH=3Fh: one byte at hand, else read_handle_waiting.
    [[gnu::noinline]] void read_handle(Registers& regs);
    // A read that may wait: output handed on first, and the screen shown.
    [[gnu::noinline]] void read_handle_waiting(Registers& regs);
    // AH=40h, every write but one byte that the held output takes.
    [[gnu::noinline]] void write_handle(Registers& regs);
    [[gnu::always_inline]] bool read_redirected_byte(uint8_t& byte, int& error);
    // The next byte of redirected input as DOS text, from `next` (false:
    // none): Unix text in, DOS text out, so a line feed that does not follow
    // a carriage return reads as CR LF (the CR now, the LF at the next read,
    // without asking `next`).
    template <typename Next>
    [[gnu::always_inline]] bool dos_text_byte(uint8_t& byte, Next next) {
        if (lf_owed_) {
            lf_owed_ = false;
            byte = 0x0A;
            return true;
        }
        if (!next(byte)) return false;
        if (byte == 0x0A && !after_cr_) {
            byte = 0x0D;
            lf_owed_ = true;
        }
        after_cr_ = (byte == 0x0D && !lf_owed_);
        return true;
    }
    // A failing device: INT 24h. Gives the handler's answer (0 ignore,
    // 1 retry, 2 abort, 3 fail).
    [[gnu::noinline]] uint8_t critical_error(int error, uint16_t handle, bool writing);
    // The end of the process: buffered output handed on, then the host ends it.
    [[noreturn]] void end_process(int exit_code, bool through_int20);

    Machine& machine_;
    PcMemory& memory_;
    Host& host_;
    VideoBios& video_;
    KeyboardBios& keyboard_;
    DosSettings settings_;
    bool break_checking_ = false;
    uint16_t psp_ = 0;
    uint16_t environment_segment_ = 0;
    uint16_t block_end_ = 0;
    uint16_t extended_error_ = 0;
    HandleKind handle_kinds_[2] = {HandleKind::Console, HandleKind::Console};
    // The host's held output when handle 1 is redirected and the host holds
    // it; else a record with no room, so a write need not ask which.
    HeldOutput held_ = nothing_held();
    int output_failure_ = 0;
    bool ended_through_int20_ = false;
    bool lf_owed_ = false;  // a lone LF was delivered as CR; LF comes next
    bool after_cr_ = false;
    uint16_t key_owed_ = 0;  // the scan code of an extended key read by 07h
    bool key_owed_valid_ = false;
};
