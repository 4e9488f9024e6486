// A terminal's compiled terminfo entry, read by the program itself: the
// file is found on the usual search path and every size and offset in it is
// checked before anything is taken from it. An entry that does not hold
// together is no entry; a capability whose offset or text does not hold
// together is one the entry lacks.
//
// The compiled form (all integers little-endian, 16 bits signed):
//
//   header   magic (0432; 01036: numbers of 32 bits), names size, boolean
//            count, number count, string count, string table size
//   names    "name|alias|...|description" and NUL
//   booleans one byte each; a NUL pads to an even offset
//   numbers  16-bit (32-bit with magic 01036) each; -1 absent, -2 cancelled
//   strings  offsets into the string table; -1 absent, -2 cancelled
//   table    the strings, each ending with NUL
//
// and, from the next even offset, an extended part with names of its own:
//
//   header   boolean count, number count, string count, item count, table size
//   booleans, a NUL to an even offset, numbers, string offsets, then one
//   name offset for every boolean, number and string in that order
//   table    the string values, then the names (their offsets count from
//            the end of the last value)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TerminfoEntry {
public:
    // The longest compiled entry there is (offsets are 16 bits).
    static constexpr size_t max_file_bytes = 32768;

    // Reads a compiled entry; none when the bytes are not one.
    static std::optional<TerminfoEntry> parse(std::string_view bytes);

    // By terminfo name (standard or extended); absent, cancelled or
    // unreadable: false, -1, none.
    bool flag(std::string_view name) const;
    int number(std::string_view name) const;
    std::optional<std::string_view> string(std::string_view name) const;

private:
    struct Extended {
        std::string name;
        int32_t number = -1;      // a flag: 1; absent: -1
        int32_t at = -1;          // a string: its offset in table_; absent: -1
    };
    enum class Kind : uint8_t { Flag, Number, String };
    const Extended* extended(Kind kind, std::string_view name) const;

    // The standard part: false when it does not hold together (then there
    // is no entry); end is where it ends, number_width its numbers' size.
    bool read_standard(std::string_view bytes, size_t& end, size_t& number_width);
    // The extended part (part: from its first byte to the file's end). One
    // that does not hold together is left out whole: the standard part
    // stays usable.
    void read_extended(std::string_view part, size_t number_width);

    std::vector<uint8_t> flags_;
    std::vector<int32_t> numbers_;
    std::vector<int32_t> strings_;  // offsets into table_ of NUL-ended values; -1 absent
    std::vector<Extended> extended_[3];
    std::string table_;             // both string tables, the extended one after the other
};

// The terminal as the program knows it: its type (TERM) and its entry,
// read once at start and given to everything that needs it.
struct Terminfo {
    std::string termtype;
    std::optional<TerminfoEntry> entry;  // none: TERM refused, no file, or no entry in it

    static Terminfo load(const std::string& termtype);
};

// Whether TERM may name a file of the terminfo folders: not empty, no "/",
// no "..", not over-long.
bool terminfo_name_acceptable(std::string_view termtype);

// The folders searched, in order: $TERMINFO, ~/.terminfo, each of
// $TERMINFO_DIRS (an empty one is /etc/terminfo), then /etc/terminfo,
// /lib/terminfo and /usr/share/terminfo. Within each the entry is
// NAME's first letter/NAME, or the letter's two hex digits/NAME.
std::vector<std::string> terminfo_folders();
