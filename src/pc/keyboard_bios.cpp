#include "pc/keyboard_bios.h"

namespace {
constexpr FarPtr at(uint16_t offset) { return {bda::segment, offset}; }
}  // namespace

void KeyboardBios::power_on() {
    memory_.set_word(at(bda::keyboard_head), bda::keyboard_buffer);
    memory_.set_word(at(bda::keyboard_tail), bda::keyboard_buffer);
    empty_checks_ = 0;
}

bool KeyboardBios::buffer_empty() const {
    return memory_.word(at(bda::keyboard_head)) == memory_.word(at(bda::keyboard_tail));
}

bool KeyboardBios::buffer_full() const {
    uint16_t next = static_cast<uint16_t>(memory_.word(at(bda::keyboard_tail)) + 2);
    if (next >= bda::keyboard_buffer_end) next = bda::keyboard_buffer;
    return next == memory_.word(at(bda::keyboard_head));
}

bool KeyboardBios::push(uint16_t code) {
    uint16_t tail = memory_.word(at(bda::keyboard_tail));
    uint16_t next = static_cast<uint16_t>(tail + 2);
    if (next >= bda::keyboard_buffer_end) next = bda::keyboard_buffer;
    if (next == memory_.word(at(bda::keyboard_head))) {
        host_.bell();  // buffer full: the PC beeps and drops the key
        return false;
    }
    memory_.set_word(at(tail), code);
    memory_.set_word(at(bda::keyboard_tail), next);
    return true;
}

uint16_t KeyboardBios::peek() const { return memory_.word(at(memory_.word(at(bda::keyboard_head)))); }

uint16_t KeyboardBios::pop() {
    uint16_t head = memory_.word(at(bda::keyboard_head));
    uint16_t code = memory_.word(at(head));
    uint16_t next = static_cast<uint16_t>(head + 2);
    if (next >= bda::keyboard_buffer_end) next = bda::keyboard_buffer;
    memory_.set_word(at(bda::keyboard_head), next);
    return code;
}

void KeyboardBios::pull_from_host(bool wait) {
    uint16_t code = 0;
    if (wait && buffer_empty()) {
        host_.present();
        while (!host_.next_key(code, true)) {
        }
        push(code);
    }
    // Keys beyond the buffer's room stay with the host until the program
    // reads some: a burst (a paste) loses none.
    while (!buffer_full() && host_.next_key(code, false)) push(code);
}

uint16_t KeyboardBios::read_key() {
    empty_checks_ = 0;
    pull_from_host(true);
    return pop();
}

void KeyboardBios::flush() {
    uint16_t code = 0;
    while (host_.next_key(code, false)) {
    }
    memory_.set_word(at(bda::keyboard_head), bda::keyboard_buffer);
    memory_.set_word(at(bda::keyboard_tail), bda::keyboard_buffer);
}

void KeyboardBios::interrupt16(Registers& regs) {
    switch (regs.ah()) {
    case 0x00:
    case 0x10:
        regs.ax = read_key();
        break;
    case 0x01:
    case 0x11:
        pull_from_host(false);
        if (buffer_empty() && empty_checks_ > 0) pull_from_host(true);
        if (buffer_empty()) {
            ++empty_checks_;
            regs.zero = true;
        } else {
            empty_checks_ = 0;
            regs.zero = false;
            regs.ax = peek();
        }
        break;
    case 0x02:
    case 0x12:
        regs.set_al(0);  // shift flags: nothing held
        break;
    default:
        break;
    }
}
