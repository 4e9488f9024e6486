// The stand-in's video BIOS: the INT 10h dispatcher, mode sets, the cursor,
// pages, scrolling and the text services. Detection answers and the EGA/VGA
// extras are in video_info.cpp, the ports in video_ports.cpp.
#include "pc/video_bios.h"

#include <algorithm>

#include "pc/video_modes.h"

namespace {

using bda::at;
constexpr FarPtr cursor_of(uint8_t page) { return at(static_cast<uint16_t>(bda::cursor_positions + (page & 7) * 2)); }

constexpr uint16_t blank_cell = 0x0720;  // space on light grey
constexpr uint8_t crtc_cursor_start = 0x0A;
constexpr uint8_t crtc_cursor_end = 0x0B;

// 0040:0087 bit 7: the last mode set kept the video memory.
constexpr uint8_t ega_misc_kept_memory = 0x80;

// Equipment list bits 4-5: initial display (10b 80 x 25 colour, 11b monochrome).
constexpr uint16_t equipment_display_mask = 0x0030;
constexpr uint16_t equipment_colour_80 = 0x0020;
constexpr uint16_t equipment_monochrome = 0x0030;

}  // namespace

VideoBios::VideoBios(PcMemory& memory, Host& host, const VideoSettings& settings)
    : memory_(memory), host_(host), settings_(settings) {}

// --- facts of the installed card ---------------------------------------------

bool VideoBios::mono_display() const {
    switch (settings_.card) {
    case VideoCard::Mda:
    case VideoCard::Hercules:
        return true;
    case VideoCard::Ega:
        return settings_.ega_monochrome;
    case VideoCard::Vga:
        return settings_.vga_monitor == VgaMonitor::Monochrome;
    case VideoCard::Cga:
    case VideoCard::Mcga:
        break;
    }
    return false;
}

// Scan lines of the text modes: what the monitor can show, and on MCGA and
// VGA what was chosen with INT 10h AX=12xxh BL=30h.
uint16_t VideoBios::display_scan_lines() const {
    switch (settings_.card) {
    case VideoCard::Cga:
        return 200;
    case VideoCard::Mda:
    case VideoCard::Hercules:
        return 350;
    case VideoCard::Ega:
        return settings_.ega_monochrome || (settings_.ega_switches & 0x0F) >= 9 ? 350 : 200;
    case VideoCard::Mcga:
        return 400;
    case VideoCard::Vga:
        return card_.vga_scan_lines;
    }
    return 200;
}

uint8_t VideoBios::columns() const { return static_cast<uint8_t>(memory_.word(at(bda::video_columns))); }

uint8_t VideoBios::rows() const {
    if (!ega_class(settings_.card)) return 25;
    return static_cast<uint8_t>(memory_.byte(at(bda::video_rows)) + 1);
}

uint32_t VideoBios::page_linear(uint8_t page) const {
    return (static_cast<uint32_t>(card_.segment) << 4) + static_cast<uint32_t>(page) * memory_.word(at(bda::video_page_size));
}

namespace {

// Bytes of video memory that the text pages of a segment may use.
uint32_t text_memory_bytes(const VideoSettings& s, uint16_t segment) {
    if (segment == 0xB000) return s.card == VideoCard::Mda || s.card == VideoCard::Hercules ? 0x1000 : 0x8000;
    if (s.card == VideoCard::Cga) return 0x4000;
    if (s.card == VideoCard::Ega && s.ega_memory_kb <= 64) return 0x4000;
    return 0x8000;
}

}  // namespace

// Pages that fit: the last one needs only its visible cells.
uint8_t VideoBios::highest_page() const {
    if (!card_.text) return 0;
    uint32_t region = text_memory_bytes(settings_, card_.segment);
    uint32_t visible = static_cast<uint32_t>(columns()) * rows() * 2;
    uint32_t page_size = std::max<uint32_t>(memory_.word(at(bda::video_page_size)), 1);
    if (visible > region) return 0;
    return static_cast<uint8_t>(std::min<uint32_t>((region - visible) / page_size, 7));
}

// --- power-on -----------------------------------------------------------------

// A monochrome display shows only the monochrome modes, and a card starts
// only in a mode it has: other start modes become mode 7 or mode 3. The
// screen shown at start is blank; the rest of video memory stays as the
// machine came up (zero), which spares a full clear on every start.
void VideoBios::power_on() {
    uint8_t mode = settings_.start_mode;
    if (mono_display() && mode != 0x07 && mode != 0x0F) mode = 0x07;
    std::optional<VideoMode> found = find_video_mode(mode);
    if (!found || !(found->cards & card_bit(settings_.card))) mode = mono_display() ? 0x07 : 0x03;

    uint16_t equipment = memory_.word(at(bda::equipment));
    equipment = static_cast<uint16_t>((equipment & ~equipment_display_mask) |
                                      (mono_display() ? equipment_monochrome : equipment_colour_80));
    memory_.set_word(at(bda::equipment), equipment);

    if (settings_.card == VideoCard::Vga) card_.vga_scan_lines = settings_.start_rows == 43 ? 350 : 400;
    write_bda_card_bytes();
    install_functionality_table();
    set_mode(mode, false);
    memory_.set_byte(at(bda::ega_misc), static_cast<uint8_t>(memory_.byte(at(bda::ega_misc)) & ~ega_misc_kept_memory));
    if (card_.text && settings_.start_rows != 25 && ega_class(settings_.card)) set_rows(settings_.start_rows, 8);
    select_page(settings_.start_page);
    uint8_t page = memory_.byte(at(bda::active_page));
    if (card_.text) {
        uint32_t base = page_linear(page);
        uint32_t cells = static_cast<uint32_t>(columns()) * rows();
        memory_.fill_words(base, cells, blank_cell);
    }
    memory_.set_word(cursor_of(page),
                     static_cast<uint16_t>((settings_.start_cursor_row << 8) | settings_.start_cursor_column));
    set_cursor_shape(settings_.start_cursor_shape);
}

// --- mode set and character rows ------------------------------------------------

void VideoBios::set_mode(uint8_t mode, bool clear_memory) {
    std::optional<VideoMode> m = find_video_mode(mode);
    if (!m || !(m->cards & card_bit(settings_.card))) return;  // not this card's: ignored

    card_.text = m->text;
    card_.segment = m->segment;
    card_.scan_lines = display_scan_lines();
    bool mono_mode = m->segment == 0xB000 || mode == 0x0F;
    uint8_t char_height = 8;
    if (m->text) {
        char_height = static_cast<uint8_t>(card_.scan_lines / 25);
    } else if (mode == 0x0F || mode == 0x10) {
        char_height = 14;
    } else if (mode == 0x11 || mode == 0x12) {
        char_height = 16;
    }

    memory_.set_byte(at(bda::video_mode), mode);
    memory_.set_word(at(bda::video_columns), m->columns);
    memory_.set_word(at(bda::video_page_size), m->page_size_bytes);
    memory_.set_word(at(bda::video_page_start), 0);
    for (uint8_t page = 0; page < 8; ++page) memory_.set_word(cursor_of(page), 0);
    memory_.set_byte(at(bda::active_page), 0);
    memory_.set_word(at(bda::crtc_port), mono_mode ? 0x3B4 : 0x3D4);
    if (ega_class(settings_.card)) {
        memory_.set_byte(at(bda::video_rows), static_cast<uint8_t>(m->rows - 1));
        memory_.set_word(at(bda::char_height), char_height);
        uint8_t misc = memory_.byte(at(bda::ega_misc));
        memory_.set_byte(at(bda::ega_misc),
                         static_cast<uint8_t>(clear_memory ? misc & ~ega_misc_kept_memory : misc | ega_misc_kept_memory));
        // The EGA and VGA BIOS keep the equipment list's display bits in
        // step with the mode.
        uint16_t equipment = memory_.word(at(bda::equipment));
        memory_.set_word(at(bda::equipment),
                         static_cast<uint16_t>((equipment & ~equipment_display_mask) |
                                               (mono_mode ? equipment_monochrome : equipment_colour_80)));
    }

    const uint8_t* palette = mono_mode              ? palette_monochrome
                             : card_.scan_lines > 200 ? palette_350_line
                                                      : palette_200_line;
    std::copy(palette, palette + 17, card_.palette);
    card_.blink_enabled = true;
    set_cursor_shape(mono_mode ? 0x0B0C : 0x0607);

    if (clear_memory) {
        uint32_t base = static_cast<uint32_t>(m->segment) << 4;
        if (m->text) {
            uint32_t bytes = text_memory_bytes(settings_, m->segment);
            memory_.fill_words(base, bytes / 2, blank_cell);
        } else {
            uint32_t bytes = m->segment == 0xA000 ? 0x10000 : 0x4000;
            for (uint32_t i = 0; i < bytes; ++i) memory_.set_byte(base + i, 0);
        }
    }
}

// Rows and character height of a text mode after a font load; the page
// size follows (a 25-row page keeps the mode's own size).
void VideoBios::set_rows(uint8_t row_count, uint8_t char_height) {
    if (row_count == 0) return;
    std::optional<VideoMode> m = find_video_mode(memory_.byte(at(bda::video_mode)));
    uint16_t page_size = m ? m->page_size_bytes : 0x1000;
    if (row_count != 25) page_size = static_cast<uint16_t>(columns() * row_count * 2 + 0x100);
    memory_.set_byte(at(bda::video_rows), static_cast<uint8_t>(row_count - 1));
    memory_.set_word(at(bda::char_height), char_height);
    memory_.set_word(at(bda::video_page_size), page_size);
    memory_.set_word(at(bda::video_page_start),
                     static_cast<uint16_t>(memory_.byte(at(bda::active_page)) * page_size));
    set_cursor_shape(static_cast<uint16_t>(((char_height - 2) << 8) | (char_height - 1)));
}

// INT 10h AX=1111h/1112h/1114h: as many rows as the scan lines hold.
void VideoBios::load_font(uint8_t char_height) {
    if (!card_.text) return;
    set_rows(static_cast<uint8_t>(std::min<unsigned>(card_.scan_lines / char_height, 60)), char_height);
}

// --- cursor, pages, scrolling, text -------------------------------------------------

void VideoBios::set_cursor_shape(uint16_t shape) {
    memory_.set_word(at(bda::cursor_shape), shape);
    card_.crtc[crtc_cursor_start] = static_cast<uint8_t>(shape >> 8);
    card_.crtc[crtc_cursor_end] = static_cast<uint8_t>(shape);
}

void VideoBios::select_page(uint8_t page) {
    if (page > highest_page()) return;
    memory_.set_byte(at(bda::active_page), page);
    memory_.set_word(at(bda::video_page_start),
                     static_cast<uint16_t>(page * memory_.word(at(bda::video_page_size))));
}

// AH=06h on the displayed page. The host hears of the scroll before the
// cells move.
void VideoBios::scroll_up(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t lines, uint8_t fill) {
    if (!card_.text) return;
    uint8_t cols = columns();
    bottom = std::min<uint8_t>(bottom, static_cast<uint8_t>(rows() - 1));
    right = std::min<uint8_t>(right, static_cast<uint8_t>(cols - 1));
    if (top > bottom || left > right) return;
    uint32_t base = page_linear(memory_.byte(at(bda::active_page)));

    ScrollEvent event;
    event.page_linear = base;
    event.columns = cols;
    event.top = top;
    event.bottom = bottom;
    event.left = left;
    event.right = right;
    event.lines = lines;
    event.fill_attribute = fill;
    host_.video_scrolled(event);

    unsigned height = bottom - top + 1u;
    bool blank_all = lines == 0 || lines >= height;
    uint16_t blank = static_cast<uint16_t>(' ' | (fill << 8));
    size_t width = right - left + 1u;
    if (width == cols) {
        // Whole rows lie one after the other: one move, then one fill.
        unsigned kept = blank_all ? 0 : height - lines;
        uint32_t first = base + top * cols * 2u;
        if (kept > 0) memory_.move(first, first + lines * cols * 2u, kept * width * 2);
        memory_.fill_words(first + kept * cols * 2u, (height - kept) * width, blank);
        return;
    }
    for (unsigned r = top; r <= bottom; ++r) {
        uint32_t row = base + (r * cols + left) * 2;
        unsigned from = r + lines;
        if (blank_all || from > bottom) {
            memory_.fill_words(row, width, blank);
        } else {
            memory_.move(row, base + (from * cols + left) * 2, width * 2);
        }
    }
}

// AH=09h: count cells from the page's cursor on, the cursor staying.
void VideoBios::write_repeated(uint8_t page, uint8_t ch, uint8_t attribute, uint16_t count) {
    if (!card_.text || page > 7) return;
    uint16_t cursor = memory_.word(cursor_of(page));
    unsigned cols = columns();
    unsigned first = (cursor >> 8) * cols + (cursor & 0xFF);
    unsigned end = std::min<unsigned>(first + count, cols * rows());
    uint32_t base = page_linear(page);
    if (first < end) memory_.fill_words(base + first * 2, end - first, static_cast<uint16_t>(ch | (attribute << 8)));
}

// AH=0Eh on the displayed page. A cursor left just past the last column
// (a program that wrote a full row into video memory) first wraps, so the
// character shows at the start of the next row.
void VideoBios::teletype(uint8_t ch) {
    uint8_t page = memory_.byte(at(bda::active_page));
    uint16_t cursor = memory_.word(cursor_of(page));
    unsigned column = cursor & 0xFF, row = cursor >> 8;
    unsigned cols = columns(), row_count = rows();
    uint32_t base = page_linear(page);
    // The whole screen scrolls with the attribute found at the cursor.
    auto line_feed = [&] {
        if (++row < row_count) return;
        row = row_count - 1;
        uint8_t fill = memory_.byte(base + (row * cols + std::min(column, cols - 1)) * 2 + 1);
        scroll_up(0, 0, static_cast<uint8_t>(row_count - 1), static_cast<uint8_t>(cols - 1), 1, fill);
    };
    switch (ch) {
    case 0x07:
        host_.bell();
        return;
    case 0x0D:
        column = 0;
        break;
    case 0x0A:
        line_feed();
        break;
    case 0x08:
        if (column > 0) column = std::min(column, cols) - 1;
        break;
    default:
        if (column >= cols) {
            column = 0;
            line_feed();
        }
        if (card_.text) memory_.set_byte(base + (row * cols + column) * 2, ch);
        if (++column >= cols) {
            column = 0;
            line_feed();
        }
        break;
    }
    memory_.set_word(cursor_of(page), static_cast<uint16_t>((row << 8) | column));
}

VideoBios::View VideoBios::view() const {
    View v;
    v.page = memory_.byte(at(bda::active_page));
    v.page_linear = page_linear(v.page);
    v.mode = memory_.byte(at(bda::video_mode));
    v.columns = columns();
    v.rows = rows();
    uint16_t cursor = memory_.word(cursor_of(v.page));
    v.cursor_column = static_cast<uint8_t>(cursor);
    v.cursor_row = static_cast<uint8_t>(cursor >> 8);
    v.cursor_shape = static_cast<uint16_t>((card_.crtc[crtc_cursor_start] << 8) | card_.crtc[crtc_cursor_end]);
    v.border = card_.palette[16];
    std::copy(card_.palette, card_.palette + 17, v.palette);
    v.blink_enabled = card_.blink_enabled;
    v.text = card_.text;
    v.char_height = ega_class(settings_.card) ? static_cast<uint8_t>(memory_.word(at(bda::char_height)))
                                              : static_cast<uint8_t>(card_.scan_lines / 25);
    return v;
}

// --- INT 10h ----------------------------------------------------------------------

void VideoBios::interrupt10(Registers& regs) {
    switch (regs.ah()) {
    case 0x00:  // set mode; on EGA-class cards bit 7 keeps the memory
        if (ega_class(settings_.card)) {
            set_mode(regs.al() & 0x7F, (regs.al() & 0x80) == 0);
        } else {
            set_mode(regs.al(), true);
        }
        break;
    case 0x01:  // cursor shape: CH start line, CL end line
        set_cursor_shape(regs.cx);
        break;
    case 0x02:  // cursor position of page BH
        memory_.set_word(cursor_of(regs.bh()), regs.dx);
        break;
    case 0x03:  // read cursor position of page BH and the shape
        regs.dx = memory_.word(cursor_of(regs.bh()));
        regs.cx = memory_.word(at(bda::cursor_shape));
        break;
    case 0x05:
        select_page(regs.al());
        break;
    case 0x06:
        scroll_up(regs.ch(), regs.cl(), regs.dh(), regs.dl(), regs.al(), regs.bh());
        break;
    case 0x08: {  // read character and attribute at the cursor of page BH
        uint16_t cursor = memory_.word(cursor_of(regs.bh()));
        uint32_t cell = page_linear(regs.bh() & 7) + ((cursor >> 8) * columns() + (cursor & 0xFF)) * 2u;
        regs.ax = memory_.word(cell);
        break;
    }
    case 0x09:
        write_repeated(regs.bh(), regs.al(), regs.bl(), regs.cx);
        break;
    case 0x0B:  // BH=0: border (and, on CGA, background intensity)
        if (regs.bh() == 0) card_.palette[16] = static_cast<uint8_t>(regs.bl() & 0x1F);
        break;
    case 0x0E:
        teletype(regs.al());
        break;
    case 0x0F: {
        uint8_t mode = memory_.byte(at(bda::video_mode));
        if (ega_class(settings_.card)) mode = static_cast<uint8_t>(mode | (memory_.byte(at(bda::ega_misc)) & ega_misc_kept_memory));
        regs.set_al(mode);
        regs.set_ah(columns());
        regs.set_bh(memory_.byte(at(bda::active_page)));
        break;
    }
    case 0x10:
        palette_service(regs);
        break;
    case 0x11:
        character_generator(regs);
        break;
    case 0x12:
        alternate_select(regs);
        break;
    case 0x1B:
        functionality_state(regs);
        break;
    case 0xEF:
        hercules_query(regs);
        break;
    default:
        break;
    }
}
