/*
 * Finds the compiled terminfo entry of a terminal type and answers lookups of its flags, numbers
 * and strings by name. Terminfo::load goes through the folders, reads a candidate file whole and
 * hands it to TerminfoEntry::parse, which reads the standard sections and then the extended part.
 * The strings of both end up in one buffer, table_, and are kept as offsets into it. Offsets and
 * numbers are checked once, while parsing, so the lookups rely on them and test only for absent.
 * Damage in the standard sections rejects the entry; damage in the extended part loses only that
 * part.
 */
#include "host/terminfo/terminfo_entry.h"

#include "io/descriptors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>

namespace {

// Both magics are octal (the leading 0): 0432 is 282, stored as the bytes 1A 01, and 01036 is 542,
// stored as 1E 02.
constexpr int magic_legacy = 0432;
constexpr int magic_wide_numbers = 01036;
// Every negative value read from a file is folded into this one, so later code compares with a
// single value.
constexpr int32_t absent = -1;

// The standard capabilities the program reads, by their place in the
// compiled entry's sections. kf11 to kf63 follow each other from 216 on.
struct Standard {
    std::string_view name;
    uint16_t index;
};
// clang-format off
constexpr std::array<Standard, 1> standard_flags = {{{"bce", 28}}};
constexpr std::array<Standard, 1> standard_numbers = {{{"colors", 13}}};
// The lookup is linear, so the order is free, but the size must match the list: with too few rows,
// the rest would be unnamed ones with index 0. kf10 stands before kf2 in the compiled order, which
// is why these keys are listed and not calculated.
constexpr std::array<Standard, 57> standard_strings = {{
//    name  index    name  index    name  index    name  index
    {"bel",     1},  {"csr",     3},  {"clear",   5},  {"cup",    10},
    {"civis",  13},  {"cnorm",  16},  {"smacs",  25},  {"blink",  26},
    {"bold",   27},  {"smul",   36},  {"rmacs",  38},  {"sgr0",   39},
    {"kdch1",  59},  {"kcud1",  61},  {"kf0",    65},  {"kf1",    66},
    {"kf10",   67},  {"kf2",    68},  {"kf3",    69},  {"kf4",    70},
    {"kf5",    71},  {"kf6",    72},  {"kf7",    73},  {"kf8",    74},
    {"kf9",    75},  {"khome",  76},  {"kich1",  77},  {"kcub1",  79},
    {"knp",    81},  {"kpp",    82},  {"kcuf1",  83},  {"kind",   84},
    {"kri",    85},  {"kcuu1",  87},  {"rmkx",   88},  {"smkx",   89},
    {"rmm",   101},  {"smm",   102},  {"ind",   129},  {"kb2",   141},
    {"acsc",  146},  {"kcbt",  148},  {"kbeg",  158},  {"kend",  164},
    {"kent",  165},  {"kfnd",  167},  {"kDC",   191},  {"kslt",  193},
    {"kEND",  194},  {"kHOM",  199},  {"kIC",   200},  {"kLFT",  201},
    {"kNXT",  204},  {"kPRV",  206},  {"kRIT",  210},  {"setaf", 359},
    {"setab", 360},
}};
// clang-format on
constexpr int kf11_index = 216;

template <size_t N>
std::optional<size_t> standard_index(const std::array<Standard, N>& table, std::string_view name) {
    for (const Standard& s : table)
        if (s.name == name) return s.index;
    return std::nullopt;
}

// kf11 to kf63 are calculated: kf12 gives 216 + 12 - 11 = 217, kf63 gives 268. kf10 has the same
// form but fails n >= 11 and is found in the table at 67. The size test comes first, as it makes
// reading name[2] and name[3] valid.
std::optional<size_t> standard_string_index(std::string_view name) {
    if (name.size() == 4 && name.substr(0, 2) == "kf" && name[2] >= '1' && name[2] <= '6' && name[3] >= '0' &&
        name[3] <= '9') {
        int n = (name[2] - '0') * 10 + (name[3] - '0');
        if (n >= 11 && n <= 63) return static_cast<size_t>(kf11_index + n - 11);
    }
    return standard_index(standard_strings, name);
}

// Reads the little-endian integers of the entry, never past its end.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    // Subtracting avoids the overflow that at_ + count could have, but needs at_ to stay within
    // the bytes. skip() and take() do not check this, so their callers ask fits() first; once past
    // the end, the difference would wrap and everything would seem to fit.
    bool fits(size_t count) const { return count <= bytes_.size() - at_; }
    size_t at() const { return at_; }
    size_t left() const { return bytes_.size() - at_; }
    void skip(size_t count) { at_ += count; }
    void align() {
        if (at_ % 2 != 0 && at_ < bytes_.size()) ++at_;
    }
    // The way through int16_t keeps the sign: FF FF becomes -1, not 65535, which is how absent
    // values are recognised.
    int32_t short_at(size_t at) const {
        auto low = static_cast<uint8_t>(bytes_[at]), high = static_cast<uint8_t>(bytes_[at + 1]);
        return static_cast<int16_t>(static_cast<uint16_t>(low | high << 8));
    }
    // Put together unsigned, so that shifting into the top bit is no signed overflow.
    int32_t int_at(size_t at) const {
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i) value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes_[at + i])) << (8 * i);
        return static_cast<int32_t>(value);
    }
    // count integers of `width` bytes (2 or 4); false when they do not fit.
    bool integers(size_t count, size_t width, std::vector<int32_t>& out) {
        // The counts come from non-negative 16-bit values, so the product cannot overflow. On
        // failure neither the position nor out has changed.
        if (!fits(count * width)) return false;
        out.resize(count);
        for (size_t i = 0; i < count; ++i) out[i] = width == 2 ? short_at(at_ + i * 2) : int_at(at_ + i * 4);
        at_ += count * width;
        return true;
    }
    std::string_view take(size_t count) {
        std::string_view part = bytes_.substr(at_, count);
        at_ += count;
        return part;
    }

private:
    std::string_view bytes_;
    size_t at_ = 0;
};

// The offset of a NUL-ended string in a table, or absent when the offset
// is negative (absent, cancelled) or the string does not end inside it.
int32_t checked_offset(int32_t offset, std::string_view table) {
    // The sign is tested before the cast, which would turn a negative offset into a huge one. In
    // an empty table every offset is absent.
    if (offset < 0 || static_cast<size_t>(offset) >= table.size()) return absent;
    return table.find('\0', static_cast<size_t>(offset)) == std::string_view::npos ? absent : offset;
}

int32_t checked_number(int32_t value) { return value < 0 ? absent : value; }

}  // namespace

std::optional<TerminfoEntry> TerminfoEntry::parse(std::string_view bytes) {
    if (bytes.size() > max_file_bytes) return std::nullopt;
    TerminfoEntry entry;
    size_t end = 0, number_width = 2;
    if (!entry.read_standard(bytes, end, number_width)) return std::nullopt;
    // The extended part, if the entry has one, from the next even offset
    // (so the part's own offsets have the file's evenness).
    if (end % 2 != 0 && end < bytes.size()) ++end;
    // end is at most the file's size, so substr does not throw; at the very end it gives an empty
    // part, which read_extended takes as none.
    entry.read_extended(bytes.substr(end), number_width);
    return entry;
}

// Fills flags_, numbers_, strings_ and table_, and tells the caller where the sections end and how
// wide the numbers are. On false the members may be half filled; parse then drops the entry.
bool TerminfoEntry::read_standard(std::string_view bytes, size_t& end, size_t& number_width) {
    Reader in(bytes);
    std::vector<int32_t> header;
    // Six shorts: the magic, the size of the names, the counts of flags, numbers and strings, and
    // the size of the string table.
    if (!in.integers(6, 2, header)) return false;
    const int magic = header[0];
    if (magic != magic_legacy && magic != magic_wide_numbers) return false;
    // Only the numbers widen to 4 bytes; string offsets stay 2 bytes in both formats.
    number_width = magic == magic_wide_numbers ? 4 : 2;
    for (size_t i = 1; i < 6; ++i)
        if (header[i] < 0) return false;
    const auto names_bytes = static_cast<size_t>(header[1]), flag_count = static_cast<size_t>(header[2]),
               number_count = static_cast<size_t>(header[3]), string_count = static_cast<size_t>(header[4]),
               table_bytes = static_cast<size_t>(header[5]);

    // The test for zero also keeps back() below from being called on an empty view.
    if (names_bytes == 0 || !in.fits(names_bytes)) return false;
    if (in.take(names_bytes).back() != '\0') return false;
    if (!in.fits(flag_count)) return false;
    std::string_view flags = in.take(flag_count);
    flags_.assign(flags.begin(), flags.end());
    // Numbers start at an even offset. The header's 12 bytes are even, so names and flags decide:
    // 23 + 38 = 61 is odd, one byte is skipped and the numbers start at 74.
    if ((names_bytes + flag_count) % 2 != 0) {
        if (!in.fits(1)) return false;
        in.skip(1);
    }
    if (!in.integers(number_count, number_width, numbers_)) return false;
    if (!in.integers(string_count, 2, strings_)) return false;
    if (!in.fits(table_bytes)) return false;
    std::string_view table = in.take(table_bytes);
    for (int32_t& n : numbers_) n = checked_number(n);
    // Offsets can be checked only now, as the table comes after them in the file.
    for (int32_t& s : strings_) s = checked_offset(s, table);
    table_.assign(table);
    end = in.at();
    return true;
}

// Reads everything into locals and changes the entry only at the end, so any return on the way
// leaves the standard capabilities as they were. Must run after read_standard, whose table_ it
// extends.
void TerminfoEntry::read_extended(std::string_view part, size_t number_width) {
    Reader in(part);
    std::vector<int32_t> counts;
    if (in.left() == 0 || !in.integers(5, 2, counts)) return;
    if (std::any_of(counts.begin(), counts.end(), [](int32_t c) { return c < 0; })) return;
    const auto ext_flags = static_cast<size_t>(counts[0]), ext_numbers = static_cast<size_t>(counts[1]),
               ext_strings = static_cast<size_t>(counts[2]), ext_table_bytes = static_cast<size_t>(counts[4]);
    const size_t name_count = ext_flags + ext_numbers + ext_strings;
    if (!in.fits(ext_flags)) return;
    std::string_view ext_flag_bytes = in.take(ext_flags);
    in.align();
    std::vector<int32_t> numbers, offsets;
    if (!in.integers(ext_numbers, number_width, numbers)) return;
    // The values' offsets come first, then the names' in the order flags, numbers, strings. With 1
    // flag, 1 number and 2 strings there are 6: 0 and 1 are values, 2 names the flag, 3 the
    // number, 4 and 5 the strings.
    if (!in.integers(ext_strings + name_count, 2, offsets)) return;
    if (!in.fits(ext_table_bytes)) return;
    std::string_view ext_table = in.take(ext_table_bytes);
    // The names follow the last string value.
    size_t names_at = 0;
    for (size_t i = 0; i < ext_strings; ++i) {
        int32_t at = checked_offset(offsets[i], ext_table);
        // Takes the furthest end, since the values need not be in order: strings of 3 bytes at 0
        // and 4 bytes at 4 end with NULs at 3 and 8, so the names start at 9. Name offsets count
        // from there.
        if (at != absent) names_at = std::max(names_at, ext_table.find('\0', static_cast<size_t>(at)) + 1);
    }
    std::string_view names = ext_table.substr(names_at);
    std::vector<Extended> read[3];
    for (size_t i = 0; i < name_count; ++i) {
        int32_t at = checked_offset(offsets[ext_strings + i], names);
        // One unreadable name gives up the whole extended part.
        if (at == absent) return;
        Extended e;
        e.name = std::string(names.substr(static_cast<size_t>(at), names.find('\0', static_cast<size_t>(at)) -
                                                                   static_cast<size_t>(at)));
        if (i < ext_flags) {
            e.number = ext_flag_bytes[i] == 1 ? 1 : absent;
            read[0].push_back(std::move(e));
        } else if (i < ext_flags + ext_numbers) {
            e.number = checked_number(numbers[i - ext_flags]);
            read[1].push_back(std::move(e));
        } else {
            int32_t value = checked_offset(offsets[i - ext_flags - ext_numbers], ext_table);
            // Moved by the size of the standard table, behind which this one is appended: 40 in a
            // part after 1200 bytes becomes 1240. So table_ must not grow before this loop is
            // done.
            e.at = value == absent ? absent : static_cast<int32_t>(table_.size()) + value;
            read[2].push_back(std::move(e));
        }
    }
    table_.append(ext_table);
    // The position in read has to agree with the values of Kind, by which extended() picks its
    // list.
    for (size_t k = 0; k < 3; ++k) extended_[k] = std::move(read[k]);
}

const TerminfoEntry::Extended* TerminfoEntry::extended(Kind kind, std::string_view name) const {
    for (const Extended& e : extended_[static_cast<size_t>(kind)])
        if (e.name == name) return &e;
    return nullptr;
}

bool TerminfoEntry::flag(std::string_view name) const {
    // An entry may store fewer flags than the standard has, hence the bounds test. A standard name
    // is decided here and not looked for among the extended ones; number() and string() do the
    // same.
    if (auto index = standard_index(standard_flags, name)) return *index < flags_.size() && flags_[*index] == 1;
    const Extended* e = extended(Kind::Flag, name);
    return e != nullptr && e->number == 1;
}

// Gives -1 for a missing number, so callers test for more than 0, as terminfo_caps does before it
// falls back to 8 colours.
int TerminfoEntry::number(std::string_view name) const {
    if (auto index = standard_index(standard_numbers, name))
        return *index < numbers_.size() ? numbers_[*index] : absent;
    const Extended* e = extended(Kind::Number, name);
    return e != nullptr ? e->number : absent;
}

std::optional<std::string_view> TerminfoEntry::string(std::string_view name) const {
    int32_t at = absent;
    if (auto index = standard_string_index(name)) {
        if (*index < strings_.size()) at = strings_[*index];
    } else if (const Extended* e = extended(Kind::String, name)) {
        at = e->at;
    }
    if (at == absent) return std::nullopt;
    std::string_view table = table_;
    auto start = static_cast<size_t>(at);
    // The NUL is certain to be found, as checked_offset dropped strings without one. The view
    // points into table_ and is valid only as long as the entry is there unchanged. A string that
    // is present but empty gives an empty view, not nullopt.
    return table.substr(start, table.find('\0', start) - start);
}

// The type becomes the last part of a path, so a slash or ".." would lead out of the folder, and a
// NUL would cut the path short in open().
bool terminfo_name_acceptable(std::string_view termtype) {
    // The longest name a compiled entry's name field can hold.
    constexpr size_t longest = 128;
    return !termtype.empty() && termtype.size() <= longest && termtype.find('/') == std::string_view::npos &&
           termtype.find("..") == std::string_view::npos && termtype.find('\0') == std::string_view::npos;
}

// The order is the order of search, and a folder named twice keeps its first place.
std::vector<std::string> terminfo_folders() {
    std::vector<std::string> folders;
    auto add = [&](std::string folder) {
        if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(std::move(folder));
    };
    if (const char* terminfo = std::getenv("TERMINFO")) add(terminfo);
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') add(std::string(home) + "/.terminfo");
    if (const char* dirs = std::getenv("TERMINFO_DIRS")) {
        std::string_view list = dirs;
        while (true) {
            size_t colon = list.find(':');
            std::string_view folder = list.substr(0, colon);
            // An empty element stands for the system folder: "a::b" gives a, /etc/terminfo, b. A
            // variable that is set but empty gives /etc/terminfo alone.
            add(folder.empty() ? std::string("/etc/terminfo") : std::string(folder));
            if (colon == std::string_view::npos) break;
            list.remove_prefix(colon + 1);
        }
    }
    for (const char* system : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) add(system);
    return folders;
}

namespace {

// The whole file, if it is a regular file no longer than an entry can be.
// Opened without waiting: a FIFO in an entry's place does not hold up the
// start.
std::optional<std::string> read_file(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> bytes;
    struct stat info {};
    // Asked of the open descriptor, so that the answer is about the very file that is read.
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
        static_cast<size_t>(info.st_size) <= TerminfoEntry::max_file_bytes) {
        std::string data(static_cast<size_t>(info.st_size), '\0');
        size_t got = 0;
        // A read interrupted again and again is tried again after pauses
        // that double, as the program's other calls are, and then given up
        // (the entry counts as not there): never a spin.
        int failures = 0;
        while (got < data.size()) {
            ssize_t n = read(fd, data.data() + got, data.size() - got);
            if (n > 0) {
                got += static_cast<size_t>(n);
                failures = 0;
                continue;
            }
            if (n < 0 && errno == EINTR && pause_before_retry(failures)) continue;
            break;
        }
        // A file that ended early or failed to read gives nothing rather than a part of an entry.
        if (got == data.size()) bytes = std::move(data);
    }
    close(fd);
    return bytes;
}

}  // namespace

// Leaves entry empty when no folder has a usable file; terminfo_caps then uses xterm's strings.
Terminfo Terminfo::load(const std::string& termtype) {
    Terminfo terminal{termtype, std::nullopt};
    if (!terminfo_name_acceptable(termtype)) return terminal;
    constexpr char hex[] = "0123456789abcdef";
    // Unsigned, since a negative char would give a negative index into hex.
    const auto first = static_cast<unsigned char>(termtype[0]);
    const std::string letter(1, termtype[0]);
    const std::string digits = {hex[first >> 4], hex[first & 15]};
    for (const std::string& folder : terminfo_folders()) {
        // Entries are filed under their first letter or its hex code: for "xterm" x/xterm is
        // tried, then 78/xterm, before the next folder.
        for (const std::string& sub : {letter, digits}) {
            std::optional<std::string> bytes = read_file(folder + "/" + sub + "/" + termtype);
            if (!bytes) continue;
            // A file that is no entry (damaged, or of another kind) does
            // not hide the entries of the folders after it.
            terminal.entry = TerminfoEntry::parse(*bytes);
            if (terminal.entry) return terminal;
        }
    }
    return terminal;
}
