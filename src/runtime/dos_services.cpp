/*
 * Wraps DOS calls as typed functions: a call loads a fresh register set, raises the interrupt on
 * the machine and picks its result out of the registers that come back. File data passes through
 * one transfer buffer in the program's data segment, because DOS is given a segment and offset,
 * not a host pointer. Reads, writes and DosByteWriter share that buffer, so its contents last only
 * until the next transfer.
 */
#include "runtime/dos_services.h"

#include <algorithm>

#include "runtime/process.h"

namespace {

Registers call(uint8_t ah, uint8_t al = 0) {
    Registers regs;
    regs.set_ah(ah);
    regs.set_al(al);
    return regs;
}

void int21(Registers& regs) { machine().interrupt(0x21, regs); }

FarPtr transfer_buffer() { return {data_segment(), image::transfer_buffer}; }

}  // namespace

DosVersion dos_version() {
    Registers regs = call(0x30);
    int21(regs);
    return {regs.al(), regs.ah()};
}

FarPtr dos_get_vector(uint8_t number) {
    Registers regs = call(0x35, number);
    int21(regs);
    return {regs.es, regs.bx};
}

void dos_set_vector(uint8_t number, FarPtr handler) {
    Registers regs = call(0x25, number);
    regs.ds = handler.segment;
    regs.dx = handler.offset;
    int21(regs);
}

void dos_resize_block(uint16_t segment, uint16_t paragraphs) {
    Registers regs = call(0x4A);
    regs.es = segment;
    regs.bx = paragraphs;
    int21(regs);
}

void dos_exit(uint8_t exit_code) {
    Registers regs = call(0x4C, exit_code);
    int21(regs);
    throw ProcessExit{exit_code, false};  // DOS does not come back
}

void dos1_exit() {
    Registers regs;
    regs.cx = 0;
    machine().interrupt(0x20, regs);
    // INT 20h carries no exit code, hence 0; the true sets this exit apart from dos_exit's.
    throw ProcessExit{0, true};
}

uint8_t dos_get_break_checking() {
    Registers regs = call(0x33, 0x00);
    int21(regs);
    return regs.dl();
}

void dos_set_break_checking(uint8_t on) {
    Registers regs = call(0x33, 0x01);
    regs.set_dl(on);
    int21(regs);
}

uint16_t dos_device_information(uint16_t handle) {
    Registers regs = call(0x44, 0x00);
    regs.bx = handle;
    int21(regs);
    return regs.dx;
}

// FFh cannot be written this way: function 06h takes it in DL as a request for input.
void dos_direct_output(uint8_t byte) {
    Registers regs = call(0x06);
    regs.set_dl(byte);
    int21(regs);
}

// Function 0Ch empties the buffer, then runs the input function named in AL; 0 names none, so
// nothing is read.
void dos_flush_typeahead() {
    Registers regs = call(0x0C, 0x00);
    int21(regs);
}

uint8_t dos_flush_and_read_key() {
    Registers regs = call(0x0C, 0x07);
    int21(regs);
    return regs.al();
}

void dos_disk_reset() {
    Registers regs = call(0x0D);
    int21(regs);
}

uint16_t dos_extended_error() {
    Registers regs = call(0x59);
    regs.bx = 0;
    int21(regs);
    return regs.ax;
}

// Hands over at most one buffer-full, so a short count need not mean the end of input. A failed
// call also gives 0.
uint16_t dos_read(uint16_t handle, uint8_t* bytes, uint16_t count) {
    count = std::min(count, image::transfer_buffer_bytes);
    Registers regs = call(0x3F);
    regs.bx = handle;
    regs.cx = count;
    regs.ds = data_segment();
    regs.dx = image::transfer_buffer;
    int21(regs);
    if (regs.carry) return 0;
    // Capped again so the copy cannot run past the caller's count.
    uint16_t got = std::min(regs.ax, count);
    machine().read_block(transfer_buffer(), bytes, got);
    return got;
}

DosByteWriter::DosByteWriter(uint16_t handle) : machine_(machine()), buffer_(transfer_buffer()), handle_(handle) {}

// A count of 0 makes no call; to DOS a zero-length write would set the file's size.
void dos_write(uint16_t handle, const uint8_t* bytes, uint16_t count) {
    while (count > 0) {
        uint16_t part = std::min(count, image::transfer_buffer_bytes);
        machine().write_block(transfer_buffer(), bytes, part);
        Registers regs = call(0x40);
        regs.bx = handle;
        regs.cx = part;
        regs.ds = data_segment();
        regs.dx = image::transfer_buffer;
        int21(regs);
        bytes += part;
        count = static_cast<uint16_t>(count - part);
    }
}
