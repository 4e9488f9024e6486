// The stand-in's keyboard BIOS (INT 16h) and its type-ahead buffer in the
// BIOS data area.
#pragma once

#include <cstdint>

#include "pc/host.h"
#include "pc/machine.h"
#include "pc/memory.h"

class KeyboardBios {
public:
    KeyboardBios(PcMemory& memory, Host& host) : memory_(memory), host_(host) {}

    void power_on();

    // INT 16h: functions 00h/10h (wait and read), 01h/11h (is a key waiting).
    // 10h/11h give the codes as the enhanced keyboard stores them; 00h/01h
    // give the 84-key keyboard's form and skip the keys it does not have.
    void interrupt16(Registers& regs);

    // Waits for a key and takes it out of the buffer (what 00h does).
    uint16_t read_key();
    // Takes every key typed so far out of the host and drops it (DOS AH=0Ch).
    void flush();

private:
    bool buffer_empty() const;
    bool buffer_full() const;
    bool push(uint16_t code);
    uint16_t pop();
    uint16_t peek() const;
    // Moves keys the host has ready into the buffer; with wait, blocks until
    // at least one is there.
    void pull_from_host(bool wait);
    // Takes out of the head of the buffer the keys that functions 00h and
    // 01h do not give.
    void drop_enhanced_only_keys();

    PcMemory& memory_;
    Host& host_;
    // Consecutive "no key" answers of 01h/11h: a program that keeps asking
    // is waiting, so from the second empty answer on the BIOS blocks in the
    // host until a key comes instead of letting it spin.
    unsigned empty_checks_ = 0;
};
