/*
 * Sends message texts and error reports to DOS byte by byte through a ConsoleWriter, which keeps
 * the console's cursor row in step. One writer serves a whole report, so a CR LF split between
 * pieces still counts.
 */
#include "lifecycle/error_report.h"

#include "console/text_screen.h"
#include "runtime/dos_services.h"
#include "runtime/message_table.h"

namespace {

// The dialogue's module name, as its module header carries it (8 bytes,
// all significant).
constexpr char module_name[8] = {'D', 'M', 'S', 'C', 'O', 'N', 'V', '1'};

// One byte through DOS; after a CR LF pair the console's cursor record
// follows what DOS wrote.
struct ConsoleWriter {
    // CR LF LF advances one row, because the first LF clears this flag.
    bool after_cr = false;
    void put(uint8_t byte) {
        dos_direct_output(byte);
        if (byte == 0x0A && after_cr) advance_row();
        after_cr = byte == 0x0D;
    }
};

void write_bytes(ConsoleWriter& out, const uint8_t* text) {
    for (; *text != 0; ++text) out.put(*text);
}

void write_message_to(ConsoleWriter& out, ErrorCode key) {
    if ((key >> 8) == 0) key = message_key_of_error(key);
    const uint8_t* text = find_message(key);
    // The table must hold this fallback text, since write_bytes needs a non-null pointer.
    if (text == nullptr) text = find_message(message_key_of_error(error_code::unprintable));
    write_bytes(out, text);
}

void write_hex4(ConsoleWriter& out, uint16_t value) {
    constexpr char digits[] = "0123456789ABCDEF";
    // Highest digit first, leading zeros kept: 0x01AF gives "01AF".
    for (int shift = 12; shift >= 0; shift -= 4) out.put(static_cast<uint8_t>(digits[(value >> shift) & 0xF]));
}

}  // namespace

void write_message(ErrorCode key) {
    ConsoleWriter out;
    write_message_to(out, key);
}

void write_error_report(ErrorCode code, ErrorLocation location) {
    ConsoleWriter out;
    out.put(0x0D);
    out.put(0x0A);
    write_message_to(out, code);
    if (code < error_code::requires_dos_210) {
        // Codes from 9400h up to the outer limit omit only this text.
        if (code < 0x9400) write_message_to(out, error_code::in_text);
        write_message_to(out, error_code::module_text);
        // The array has no closing 0, so write_bytes would run past it.
        for (char c : module_name) out.put(static_cast<uint8_t>(c));
        write_message_to(out, error_code::at_address_text);
        write_hex4(out, location.segment);
        out.put(':');
        write_hex4(out, location.offset);
    }
    out.put(0x0D);
    out.put(0x0A);
}
