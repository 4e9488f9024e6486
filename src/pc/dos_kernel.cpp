#include "pc/dos_kernel.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// PSP fields.
constexpr uint16_t psp_block_end = 0x02;    // first paragraph beyond the block
constexpr uint16_t psp_environment = 0x2C;  // environment segment
constexpr uint16_t psp_command_tail = 0x80;

// DOS error codes (function results and extended errors).
constexpr uint16_t dos_invalid_function = 1;
constexpr uint16_t dos_invalid_handle = 6;
constexpr uint16_t dos_insufficient_memory = 8;

// Critical-error codes (low byte of DI in the INT 24h call).
constexpr uint8_t crit_write_protected = 0x00;
constexpr uint8_t crit_not_ready = 0x02;
constexpr uint8_t crit_write_fault = 0x0A;
constexpr uint8_t crit_read_fault = 0x0B;
constexpr uint8_t crit_general_failure = 0x0C;

// Device headers that BP:SI points to in a critical-error call: the console
// (attribute 8013h: character device, standard input and output) and a
// block device standing for the disk that holds a redirected file.
constexpr uint16_t dos_segment = 0x0070;
constexpr uint16_t con_header = 0x0100;
constexpr uint16_t disk_header = 0x0120;

// The device information word of AX=4400h for each kind of handle.
uint16_t device_information(HandleKind kind) {
    switch (kind) {
    case HandleKind::Console:
        // device, console input and output, "special" (fast console)
        return 0x80D3;
    case HandleKind::Device:
        return 0x8084;  // a character device: NUL
    case HandleKind::File:
        break;
    }
    return 0x0002;  // a disk file on drive C:
}

}  // namespace

DosKernel::DosKernel(Machine& machine, PcMemory& memory, Host& host, VideoBios& video, KeyboardBios& keyboard,
                     const DosSettings& settings)
    : machine_(machine), memory_(memory), host_(host), video_(video), keyboard_(keyboard), settings_(settings),
      break_checking_(settings.break_checking) {
    // Device headers: next pointer, attribute, strategy, interrupt, name.
    memory_.set_word(FarPtr{dos_segment, static_cast<uint16_t>(con_header + 4)}, 0x8013);
    const char con_name[] = "CON     ";
    for (int i = 0; i < 8; ++i)
        memory_.set_byte(FarPtr{dos_segment, static_cast<uint16_t>(con_header + 10 + i)},
                         static_cast<uint8_t>(con_name[i]));
    memory_.set_word(FarPtr{dos_segment, static_cast<uint16_t>(disk_header + 4)}, 0x0800);
}

uint16_t DosKernel::load_process(std::vector<std::string_view> environment) {
    psp_ = settings_.psp_segment;
    block_end_ = settings_.memory_top_segment;
    // What the handles are does not change while the process runs.
    handle_kinds_[0] = host_.handle_kind(0);
    handle_kinds_[1] = host_.handle_kind(1);
    HeldOutput held = handle_kinds_[1] == HandleKind::Console ? HeldOutput{} : host_.held_output();
    held_ = held.bytes != nullptr ? held : nothing_held();

    // Environment block: "NAME=value" strings, an empty string, then (DOS 3
    // and later) a count word and the program's path. At most 32 KiB.
    // The strings (the host gives only those it can hold) up to the limit,
    // their size (the block sits right below the PSP), then their bytes.
    size_t strings = 0, taken = 0;
    for (std::string_view entry : environment) {
        if (strings + entry.size() + 1 > 0x7F00) break;
        strings += entry.size() + 1;
        ++taken;
    }
    const char path[] = "C:\\DMSCONV.EXE";
    bool with_path = settings_.version_major >= 3;
    size_t size = std::max<size_t>(strings, 1) + 1 + (with_path ? 2 + sizeof path : 0);
    uint16_t env_paragraphs = static_cast<uint16_t>((size + 15) / 16);
    environment_segment_ = static_cast<uint16_t>(psp_ - env_paragraphs - 1);
    uint32_t at = FarPtr{environment_segment_, 0}.linear();
    // Each string with the 0 that follows it; strings that lie one after
    // the other in the host's memory, as a process's environment does, in
    // one copy.
    for (size_t i = 0; i < taken;) {
        const char* from = environment[i].data();
        const char* end = from + environment[i].size() + 1;
        while (++i < taken && environment[i].data() == end) end += environment[i].size() + 1;
        auto count = static_cast<uint32_t>(end - from);
        memory_.write(at, reinterpret_cast<const uint8_t*>(from), count);
        at += count;
    }
    if (strings == 0) memory_.set_byte(at++, 0);
    memory_.set_byte(at++, 0);
    if (with_path) {
        memory_.set_byte(at++, 1);
        memory_.set_byte(at++, 0);
        memory_.write(at, reinterpret_cast<const uint8_t*>(path), sizeof path);
    }

    // PSP: INT 20h at offset 0, the block end, the environment, an empty tail.
    memory_.set_byte(FarPtr{psp_, 0}, 0xCD);
    memory_.set_byte(FarPtr{psp_, 1}, 0x20);
    memory_.set_word(FarPtr{psp_, psp_block_end}, block_end_);
    memory_.set_word(FarPtr{psp_, psp_environment}, environment_segment_);
    memory_.set_byte(FarPtr{psp_, psp_command_tail}, 0);
    memory_.set_byte(FarPtr{psp_, psp_command_tail + 1}, 0x0D);
    lf_owed_ = false;
    after_cr_ = false;
    key_owed_valid_ = false;
    return psp_;
}

uint8_t DosKernel::critical_code_for_errno(int error, bool device) {
    switch (error) {
    case EROFS:
    case EACCES:
    case EPERM:
        return crit_write_protected;
    case ENXIO:
    case ENODEV:
    case EHOSTDOWN:
        return crit_not_ready;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return crit_write_fault;
    case EIO:
        return device ? crit_not_ready : crit_general_failure;
    default:
        return crit_general_failure;
    }
}

uint8_t DosKernel::critical_error(int error, uint16_t handle, bool writing) {
    bool device = kind(handle) != HandleKind::File;
    uint8_t code = critical_code_for_errno(error, device);
    if (!writing && code == crit_write_fault) code = crit_read_fault;
    Registers regs;
    // AH: bit 7 a non-disk error, bit 0 a write; AL the drive (C:).
    regs.set_ah(static_cast<uint8_t>((device ? 0x80 : 0x00) | (writing ? 0x01 : 0x00) | 0x38));
    regs.set_al(device ? 0 : 2);
    regs.di = code;
    regs.bp = dos_segment;
    regs.si = device ? con_header : disk_header;
    extended_error_ = static_cast<uint16_t>(0x13 + code);  // extended errors 13h-1Fh match the codes
    machine_.interrupt(0x24, regs);
    return regs.al();
}

void DosKernel::console_output(uint8_t byte) {
    if (kind(1) == HandleKind::Console) {
        video_.teletype(byte);
        return;
    }
    Registers regs;
    standard_output(&byte, 1, regs);
}

void DosKernel::standard_output(const uint8_t* bytes, size_t count, Registers& regs) {
    if (kind(1) == HandleKind::Console) {
        for (size_t i = 0; i < count; ++i) video_.teletype(bytes[i]);
        regs.ax = static_cast<uint16_t>(count);
        regs.carry = false;
        return;
    }
    HostIo io = host_.write_output(bytes, count);
    if (io.error != 0 || io.count != count) {
        output_failed(bytes, count, io, regs);
        return;
    }
    regs.ax = static_cast<uint16_t>(count);
    regs.carry = false;
}

void DosKernel::output_failed(const uint8_t* bytes, size_t count, HostIo io, Registers& regs) {
    size_t done = io.count;
    for (int attempts = 0;;) {
        if (io.error != 0) {
            if (output_failure_ == 0) output_failure_ = io.error;
            uint8_t answer = critical_error(io.error, 1, true);
            if (answer == 1 && ++attempts < 3) {
                // retry
            } else if (answer == 0) {  // ignore: as if written
                done = count;
                break;
            } else if (answer == 2) {  // abort
                end_process(0, false);
            } else {  // fail
                regs.carry = true;
                regs.ax = extended_error_;
                return;
            }
        }
        if (done >= count) break;
        io = host_.write_output(bytes + done, count - done);
        done += io.count;
    }
    regs.ax = static_cast<uint16_t>(done);
    regs.carry = false;
}

inline bool DosKernel::read_redirected_byte(uint8_t& byte, int& error) {
    error = 0;
    return dos_text_byte(byte, [&](uint8_t& next) {
        HostIo io = host_.read_input(&next);
        error = io.error;
        return io.error == 0 && io.count != 0;
    });
}

void DosKernel::flush_standard_output(bool raise) {
    HostIo io = host_.flush_output();
    if (io.error == 0) return;
    if (output_failure_ == 0) output_failure_ = io.error;
    if (raise && kind(1) != HandleKind::Console) {
        uint8_t answer = critical_error(io.error, 1, true);
        if (answer == 2) end_process(0, false);
    }
}

void DosKernel::read_handle(Registers& regs) {
    if (!read_byte_at_hand(regs)) read_handle_waiting(regs);
}

void DosKernel::read_handle_waiting(Registers& regs) {
    uint16_t handle = regs.bx;
    if (handle != 0) {
        regs.carry = true;
        regs.ax = dos_invalid_handle;
        return;
    }
    // What was written shows before the program can wait for input.
    if (kind(0) == HandleKind::Console || host_.input_can_wait()) flush_standard_output(true);
    FarPtr to{regs.ds, regs.dx};
    uint16_t got = 0;
    if (kind(0) == HandleKind::Console) {
        // Console input: one key at a time, no line editing.
        while (got < regs.cx) {
            uint8_t ch = static_cast<uint8_t>(keyboard_.read_key());
            memory_.set_byte(FarPtr{to.segment, static_cast<uint16_t>(to.offset + got)}, ch);
            ++got;
            if (ch == 0x0D) break;
        }
    } else {
        host_.present();
        for (int attempts = 0; got < regs.cx;) {
            uint8_t byte = 0;
            int error = 0;
            if (!read_redirected_byte(byte, error)) {
                if (error == 0) break;  // end of the input
                uint8_t answer = critical_error(error, 0, false);
                if (answer == 1 && ++attempts < 3) continue;
                if (answer == 0) break;
                if (answer == 2) end_process(0, false);
                regs.carry = true;
                regs.ax = extended_error_;
                return;
            }
            memory_.set_byte(FarPtr{to.segment, static_cast<uint16_t>(to.offset + got)}, byte);
            ++got;
        }
    }
    regs.ax = got;
    regs.carry = false;
}

void DosKernel::write_handle(Registers& regs) {
    uint16_t handle = regs.bx;
    if (handle != 1) {
        regs.carry = true;
        regs.ax = dos_invalid_handle;
        return;
    }
    // The bytes straight from memory, unless they wrap: then through a copy.
    const uint8_t* bytes = bytes_in_place(regs);
    std::vector<uint8_t> copy;
    if (bytes == nullptr) {
        copy.resize(regs.cx);
        for (uint16_t i = 0; i < regs.cx; ++i)
            copy[i] = memory_.byte(FarPtr{regs.ds, static_cast<uint16_t>(regs.dx + i)});
        bytes = copy.data();
    }
    // Held, when the host holds the output and there is room; else handed
    // to the host (or the screen).
    if (held_.append(bytes, regs.cx)) {
        regs.ax = regs.cx;
        regs.carry = false;
        return;
    }
    standard_output(bytes, regs.cx, regs);
}

void DosKernel::end_process(int exit_code, bool through_int20) {
    ended_through_int20_ = through_int20;
    flush_standard_output(false);
    host_.present();
    host_.end_process(exit_code, through_int20);
    std::abort();  // a host's end_process does not come back
}

HeldOutput DosKernel::nothing_held() {
    static volatile int length = 0;
    static const volatile size_t room = 0;
    return {nullptr, &length, &room};
}

void DosKernel::interrupt20(Registers&) { end_process(0, true); }

void DosKernel::interrupt21(Registers& regs) {
    switch (regs.ah()) {
    case 0x06:  // direct console output (DL = FFh asks for input instead)
        if (regs.dl() == 0xFF) {
            regs.zero = true;
            regs.set_al(0);
        } else {
            console_output(regs.dl());
            regs.set_al(regs.dl());
        }
        break;
    case 0x07: {  // direct character input without echo
        if (key_owed_valid_) {
            key_owed_valid_ = false;
            regs.set_al(static_cast<uint8_t>(key_owed_));
            break;
        }
        flush_standard_output(true);
        uint16_t code = keyboard_.read_key();
        uint8_t ch = static_cast<uint8_t>(code);
        if (ch == 0x00 || ch == 0xE0) {
            key_owed_ = static_cast<uint16_t>(code >> 8);
            key_owed_valid_ = code != 0;
            ch = 0;
        }
        regs.set_al(ch);
        break;
    }
    case 0x0C: {  // flush the type-ahead, then an input function
        keyboard_.flush();
        key_owed_valid_ = false;
        uint8_t then = regs.al();
        if (then == 0x07) {
            regs.set_ah(0x07);
            interrupt21(regs);
        }
        break;
    }
    case 0x0D:  // disk reset
        break;
    case 0x30:  // version
        regs.set_al(settings_.version_major < 2 ? 0 : settings_.version_major);
        regs.set_ah(settings_.version_major < 2 ? 0 : settings_.version_minor);
        regs.bx = 0;
        regs.cx = 0;
        break;
    case 0x33:  // Ctrl-Break checking
        if (regs.al() == 0x00) {
            regs.set_dl(break_checking_ ? 1 : 0);
        } else if (regs.al() == 0x01) {
            break_checking_ = regs.dl() != 0;
        }
        break;
    case 0x44:  // IOCTL: device information
        if (regs.al() == 0x00 && regs.bx <= 1) {
            regs.dx = device_information(kind(regs.bx));
            regs.carry = false;
        } else {
            regs.carry = true;
            regs.ax = regs.bx <= 1 ? dos_invalid_function : dos_invalid_handle;
        }
        break;
    case 0x4A: {  // resize memory block
        uint32_t wanted_end = static_cast<uint32_t>(regs.es) + regs.bx;
        if (regs.es != psp_ || wanted_end > settings_.memory_top_segment) {
            regs.carry = true;
            regs.ax = dos_insufficient_memory;
            regs.bx = static_cast<uint16_t>(settings_.memory_top_segment - psp_);
        } else {
            block_end_ = static_cast<uint16_t>(wanted_end);
            regs.carry = false;
        }
        break;
    }
    case 0x4C:
        end_process(regs.al(), false);
    case 0x59:  // extended error
        regs.ax = extended_error_;
        regs.bx = 0x0D01;  // class: unknown; action: retry
        regs.set_ch(0x01);
        break;
    default:
        regs.carry = true;
        regs.ax = dos_invalid_function;
        break;
    }
}
