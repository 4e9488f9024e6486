#include "pc/keyboard_bios.h"

namespace {
using bda::at;

// The buffer holds codes as the enhanced keyboard gives them. Functions 00h
// and 01h give the 84-key keyboard's form:
//   AH = E0h       keypad Enter or "/": the main key's scan code (1Ch, 35h)
//   AH above 84h   a key only the enhanced keyboard has (F11, F12, Ctrl-Up,
//                  Alt-Tab, ...): discarded
//   AL = F0h       a fill-in code of such a key (AH not 0): discarded
//   AL = E0h       a grey key (arrows, Home, Del, ...): AL becomes 00h
// Gives false for a discarded code.
bool standard_form(uint16_t& code) {
    uint8_t scan = static_cast<uint8_t>(code >> 8);
    uint8_t ch = static_cast<uint8_t>(code);
    if (scan == 0xE0) {
        code = static_cast<uint16_t>(((ch == 0x0D || ch == 0x0A) ? 0x1C00 : 0x3500) | ch);
        return true;
    }
    if (scan > 0x84) return false;
    if (ch == 0xF0) return scan == 0;
    if (ch == 0xE0 && scan != 0) code = static_cast<uint16_t>(scan << 8);
    return true;
}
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

void KeyboardBios::drop_enhanced_only_keys() {
    for (uint16_t code = 0; !buffer_empty() && !standard_form(code = peek());) {
        pop();
        pull_from_host(false);
    }
}

void KeyboardBios::interrupt16(Registers& regs) {
    bool standard = regs.ah() < 0x10;
    switch (regs.ah()) {
    case 0x00:
    case 0x10: {
        uint16_t code = read_key();
        while (standard && !standard_form(code)) code = read_key();
        regs.ax = code;
        break;
    }
    case 0x01:
    case 0x11:
        pull_from_host(false);
        if (standard) drop_enhanced_only_keys();
        if (buffer_empty() && empty_checks_ > 0) {
            pull_from_host(true);
            if (standard) drop_enhanced_only_keys();
        }
        if (buffer_empty()) {
            ++empty_checks_;
            regs.zero = true;
        } else {
            empty_checks_ = 0;
            regs.zero = false;
            uint16_t code = peek();
            if (standard) standard_form(code);
            regs.ax = code;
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
