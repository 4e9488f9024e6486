#include "host/terminfo/terminfo_entry.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Every capability the program reads; each gets a value of its own below.
const std::vector<std::string>& used_strings() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n = {"bel",   "csr",   "clear", "cup",   "civis", "cnorm", "smacs", "blink",
                                      "bold",  "rmacs", "sgr0",  "kdch1", "kcud1", "khome", "kich1", "kcub1",
                                      "knp",   "kpp",   "kcuf1", "kcuu1", "rmkx",  "smkx",  "rmm",   "smm",
                                      "ind",   "kb2",   "acsc",  "kcbt",  "kbeg",  "kend",  "kent",  "kfnd",
                                      "kslt",  "setaf", "setab", "kf0",   "kDC",   "kEND",  "kHOM",  "kIC",
                                      "kLFT",  "kNXT",  "kPRV",  "kRIT",  "kri",   "kind",  "smul"};
        for (int k = 1; k <= 63; ++k) n.push_back("kf" + std::to_string(k));
        return n;
    }();
    return names;
}

// Entries compiled by tic into a folder of their own, and the environment
// of the search put back afterwards.
class TerminfoFiles : public ::testing::Test {
protected:
    // A failed assertion here skips the test body but not TearDown, which then finds saved_ and
    // dir_ empty and has nothing to undo.
    void SetUp() override {
        ASSERT_EQ(std::system("command -v tic > /dev/null 2>&1"), 0)
            << "tic is not installed (Debian package ncurses-bin; tools/setup installs it)";
        // mkdtemp writes the folder's real name over the X's, so this must be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/dmsconv-terminfo-entry-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        for (const char* name : {"TERMINFO", "HOME", "TERMINFO_DIRS"}) {
            const char* value = std::getenv(name);
            // The flag keeps an unset variable apart from one set to an empty value, and the value
            // is copied because later setenv and unsetenv calls may invalidate what getenv
            // returned.
            saved_.push_back({name, value != nullptr, value != nullptr ? value : ""});
            unsetenv(name);
        }
    }
    void TearDown() override {
        for (const Saved& s : saved_) {
            if (s.set) {
                setenv(s.name, s.value.c_str(), 1);
            } else {
                unsetenv(s.name);
            }
        }
        // dir_ is empty when SetUp stopped before the folder was made.
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    // Compiles the source into folder (under the scratch folder).
    std::string compile(const std::string& source, const std::string& folder) {
        std::string path = dir_ + "/source.ti";
        // The stream is a temporary that closes at the end of this statement, so the source is
        // complete on disk before tic starts. Each call overwrites the source of the one before.
        std::ofstream(path) << source;
        std::string out = dir_ + "/" + folder;
        // Without -x tic would not keep names outside the standard set, such as Ss, Se, XT and U8.
        std::string command = "tic -x -o '" + out + "' '" + path + "' 2> /dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << source;
        return out;
    }
    // A file that cannot be opened gives an empty string, so callers notice it only through their
    // checks on the result.
    static std::string bytes_of(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    struct Saved {
        const char* name;
        bool set;
        std::string value;
    };
    std::vector<Saved> saved_;
    std::string dir_;
};

// The value each capability gets: its own name behind Esc.
std::string source_with_every_capability(const std::string& name, const std::string& colours) {
    std::string s = name + "|every capability the program reads,\n\tbce, XT, colors#" + colours + ", U8#7,\n";
    for (const std::string& cap : used_strings()) s += "\t" + cap + "=\\E" + cap + ",\n";
    s += "\tSs=\\E[%p1%d q, Se=\\E[2 q,\n";
    return s;
}

// Where each capability sits in the compiled sections is fixed: tic puts
// them there, in the legacy form and in the form with 32-bit numbers
// (chosen by tic for a number over 32767), with the extended part.
TEST_F(TerminfoFiles, EveryCapabilityReadsAsTicWroteIt) {
    struct Form {
        const char* colours;
        int magic;
        int colours_read;
    };
    // 256 fits a signed 16-bit number and gives the legacy form; 0x1000000 is 16777216, over
    // 32767, and makes tic choose the 32-bit form.
    for (const Form& form : {Form{"256", 0432, 256}, Form{"0x1000000", 01036, 0x1000000}}) {
        std::string folder = compile(source_with_every_capability("dmsconv-every", form.colours), "every");
        std::string bytes = bytes_of(folder + "/d/dmsconv-every");
        ASSERT_GE(bytes.size(), 2u);
        // The low byte comes first: 1Ah and 01h give 011Ah, which is 0432 octal. The casts keep a
        // byte of 80h or more from being extended with its sign.
        EXPECT_EQ(static_cast<uint8_t>(bytes[0]) | static_cast<uint8_t>(bytes[1]) << 8, form.magic);
        std::optional<TerminfoEntry> entry = TerminfoEntry::parse(bytes);
        ASSERT_TRUE(entry) << form.colours;
        for (const std::string& cap : used_strings()) EXPECT_EQ(entry->string(cap), "\x1b" + cap) << cap;
        EXPECT_EQ(entry->string("Ss"), "\x1b[%p1%d q");
        EXPECT_EQ(entry->string("Se"), "\x1b[2 q");
        EXPECT_EQ(entry->number("colors"), form.colours_read);
        EXPECT_EQ(entry->number("U8"), 7);
        EXPECT_TRUE(entry->flag("bce"));
        EXPECT_TRUE(entry->flag("XT"));
        // The source names none of AX, Tc and Co, so these show the three answers for a missing
        // capability: false, no string, and -1.
        EXPECT_FALSE(entry->flag("AX"));
        EXPECT_EQ(entry->string("Tc"), std::nullopt);
        EXPECT_EQ(entry->number("Co"), -1);
    }
}

TEST_F(TerminfoFiles, AbsentAndCancelledCapabilitiesAreMissing) {
    // The second entry cancels four capabilities with @ and takes the rest from the first through
    // use=. So cup and Se must come through, the cancelled ones must read as missing, and setaf,
    // which neither entry has, must look just the same.
    std::string folder = compile(
        "dmsconv-base|b,\n\tbce, colors#8, cup=\\E[%i%p1%d;%p2%dH, sgr0=\\E[m, Ss=\\E[%p1%d q, Se=\\E[2 q,\n"
        "dmsconv-less|cancelled,\n\tbce@, colors@, sgr0@, Ss@, use=dmsconv-base,\n",
        "less");
    std::optional<TerminfoEntry> entry = TerminfoEntry::parse(bytes_of(folder + "/d/dmsconv-less"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->string("cup"), "\x1b[%i%p1%d;%p2%dH");
    EXPECT_EQ(entry->string("Se"), "\x1b[2 q");
    EXPECT_EQ(entry->string("sgr0"), std::nullopt);
    EXPECT_EQ(entry->string("Ss"), std::nullopt);
    EXPECT_EQ(entry->string("setaf"), std::nullopt);
    EXPECT_EQ(entry->number("colors"), -1);
    EXPECT_FALSE(entry->flag("bce"));
}

// Little-endian 16-bit integers of a compiled entry, and where its parts are.
struct Layout {
    size_t numbers, strings, table, extended;  // offsets
    int table_bytes;
};
// The result is signed, so the bytes FFh FFh read as -1. Both at and at + 1 must lie inside b,
// which is not checked.
int short_at(const std::string& b, size_t at) {
    return static_cast<int16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}
// The inverse of short_at: -3 is stored as FDh FFh. The string must already reach past at + 1.
void set_short(std::string& b, size_t at, int value) {
    b[at] = static_cast<char>(value & 0xFF);
    b[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}
// Follows the legacy form only, where numbers take two bytes. The header is six shorts, 12 bytes,
// then come names and booleans; with 17 bytes of names and no booleans the sum is 29, so the
// numbers start at 30. The extended header is brought to an even offset in the same way.
Layout layout_of(const std::string& b) {
    Layout l{};
    size_t at = 12 + static_cast<size_t>(short_at(b, 2) + short_at(b, 4));
    l.numbers = at + at % 2;
    l.strings = l.numbers + 2 * static_cast<size_t>(short_at(b, 6));
    l.table = l.strings + 2 * static_cast<size_t>(short_at(b, 8));
    l.table_bytes = short_at(b, 10);
    at = l.table + static_cast<size_t>(l.table_bytes);
    l.extended = at + at % 2;
    return l;
}

// Damage of every kind a compiled entry can have: sizes that do not fit,
// offsets outside the table, strings without their end. Either the entry
// is refused, or what is damaged is missing and the rest stays. An
// extended string table of size 0 (which once crashed the start) leaves
// the extended capabilities out and the standard ones readable.
TEST_F(TerminfoFiles, DamagedEntriesAreRefusedOrReadWithoutTheDamagedPart) {
    std::string folder = compile(
        "dmsconv-damage|d,\n\tcolors#8, cup=\\E[%i%p1%d;%p2%dH, sgr0=\\E[m, Ss=\\E[%p1%d q, Se=\\E[2 q, XT,\n",
        "damage");
    const std::string good = bytes_of(folder + "/d/dmsconv-damage");
    const Layout l = layout_of(good);
    // The place of sgr0 among the string offsets; its own offset is therefore stored 78 bytes
    // after l.strings.
    constexpr size_t sgr0 = 39;
    // Refused means no entry at all; StandardOnly loses the extended capabilities but keeps sgr0;
    // NoSgr0 loses that one string and keeps the extended part.
    enum class Want { Refused, StandardOnly, NoSgr0 };
    struct Case {
        const char* damage;
        std::function<void(std::string&)> apply;
        Want want;
    };
    // Offsets inside the string table run from 0 to table_bytes - 1, so table_bytes itself is the
    // first bad one. sgr0 takes the last four bytes of the table (Esc, [, m, NUL), so overwriting
    // the table's last byte removes its end. In the last case the extended string table closes the
    // file, so the size of the file less that table less 2 is the last offset stored before it,
    // that of a name.
    const Case cases[] = {
        {"magic", [](std::string& b) { set_short(b, 0, 0433); }, Want::Refused},
        {"names past the end", [](std::string& b) { set_short(b, 2, 0x7000); }, Want::Refused},
        {"negative string count", [](std::string& b) { set_short(b, 8, -3); }, Want::Refused},
        {"table past the end", [&](std::string& b) { set_short(b, 10, l.table_bytes + 4000); }, Want::Refused},
        {"cut in the numbers", [&](std::string& b) { b.resize(l.numbers + 3); }, Want::Refused},
        {"names without their NUL", [](std::string& b) { b[12 + static_cast<size_t>(short_at(b, 2)) - 1] = 'x'; },
         Want::Refused},
        {"sgr0 past the table", [&](std::string& b) { set_short(b, l.strings + 2 * sgr0, l.table_bytes); },
         Want::NoSgr0},
        {"sgr0 without its NUL", [&](std::string& b) { b[l.table + static_cast<size_t>(l.table_bytes) - 1] = 'x'; },
         Want::NoSgr0},
        {"extended table of size 0", [&](std::string& b) { set_short(b, l.extended + 8, 0); }, Want::StandardOnly},
        {"extended table past the end", [&](std::string& b) { set_short(b, l.extended + 8, 0x7FFF); },
         Want::StandardOnly},
        {"negative extended count", [&](std::string& b) { set_short(b, l.extended + 4, -1); }, Want::StandardOnly},
        {"extended header cut", [&](std::string& b) { b.resize(l.extended + 5); }, Want::StandardOnly},
        {"extended name past the table",
         [&](std::string& b) { set_short(b, b.size() - static_cast<size_t>(short_at(b, l.extended + 8)) - 2, 0x1000); },
         Want::StandardOnly},
    };
    // The table ends with sgr0 where tic puts it last; the case above needs it.
    ASSERT_EQ(short_at(good, l.strings + 2 * sgr0) + 4, l.table_bytes) << "the entry's layout changed";
    for (const Case& c : cases) {
        // Each case damages a fresh copy, so no damage carries over to the next one.
        std::string bytes = good;
        c.apply(bytes);
        std::optional<TerminfoEntry> entry = TerminfoEntry::parse(bytes);
        if (c.want == Want::Refused) {
            EXPECT_FALSE(entry) << c.damage;
            continue;
        }
        ASSERT_TRUE(entry) << c.damage;
        // Checked for both kinds of entry that are still read: the damage must not spread to
        // capabilities it did not touch.
        EXPECT_EQ(entry->string("cup"), "\x1b[%i%p1%d;%p2%dH") << c.damage;
        EXPECT_EQ(entry->number("colors"), 8) << c.damage;
        if (c.want == Want::NoSgr0) {
            EXPECT_EQ(entry->string("sgr0"), std::nullopt) << c.damage;
        } else {
            EXPECT_EQ(entry->string("sgr0"), "\x1b[m") << c.damage;
        }
        bool extended = c.want != Want::StandardOnly;
        EXPECT_EQ(entry->string("Ss").has_value(), extended) << c.damage;
        EXPECT_EQ(entry->flag("XT"), extended) << c.damage;
    }
    // Cut anywhere: read or refused, never a read past the end (the
    // sanitizers would say).
    for (size_t size = 0; size < good.size(); ++size) {
        std::optional<TerminfoEntry> entry = TerminfoEntry::parse(std::string_view(good).substr(0, size));
        // A cut before the end of the standard string table must be refused. From there on only
        // the extended part is short, and either answer is accepted.
        if (entry && size < l.table + static_cast<size_t>(l.table_bytes))
            ADD_FAILURE() << "an entry cut at " << size << " was read";
    }
}

// The search: $TERMINFO, ~/.terminfo, each of $TERMINFO_DIRS, then the
// system's; in each the letter folder or the hex-digit one. The first
// readable entry is the one; a damaged file does not hide a later entry.
TEST_F(TerminfoFiles, TheSearchTakesTheFirstReadableEntryInOrder) {
    // The entries share one name and differ only in their colours, so the number read back tells
    // which folder the search took it from.
    auto entry_with_colours = [&](const std::string& folder, int colours) {
        std::string source = "dmsconv-search|s,\n\tcolors#" + std::to_string(colours) + ", cup=\\E[%i%p1%d;%p2%dH,\n";
        return compile(source, folder);
    };
    std::string terminfo = entry_with_colours("terminfo", 1);
    std::string home = dir_ + "/home";
    fs::create_directories(home);
    // The compiled folder as a whole becomes ~/.terminfo; the home folder has to exist before the
    // move.
    fs::rename(entry_with_colours("home-terminfo", 2), home + "/.terminfo");
    std::string first = entry_with_colours("dirs1", 3);
    std::string second = entry_with_colours("dirs2", 4);
    // The hex-digit layout: "d" is 64h.
    fs::create_directories(second + "/64");
    fs::rename(second + "/d/dmsconv-search", second + "/64/dmsconv-search");
    // Gives 0 when no entry was found, which none of the four entries has as its number. Each call
    // searches anew, so changes to the environment or the files show at once.
    auto colours = [] {
        Terminfo t = Terminfo::load("dmsconv-search");
        return t.entry ? t.entry->number("colors") : 0;
    };
    // The doubled colon leaves an empty element between the two folders, which the search has to
    // get past to reach the entry with 4 colours.
    setenv("TERMINFO_DIRS", (first + "::" + second).c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    setenv("TERMINFO", terminfo.c_str(), 1);
    // With every place filled, $TERMINFO wins. Each step below then takes away the current winner,
    // so the answers must go 1, 2, 3, 4 and at last 0; the order of the steps matters.
    EXPECT_EQ(colours(), 1);
    unsetenv("TERMINFO");
    EXPECT_EQ(colours(), 2);
    fs::remove_all(home + "/.terminfo");
    EXPECT_EQ(colours(), 3);
    std::ofstream(first + "/d/dmsconv-search", std::ios::trunc) << "not an entry";
    EXPECT_EQ(colours(), 4) << "the damaged file hid the next folder's entry";
    fs::remove(second + "/64/dmsconv-search");
    EXPECT_EQ(colours(), 0);
    // The system's folders come last.
    setenv("TERMINFO_DIRS", first.c_str(), 1);
    // Whether dumb is installed depends on the machine, so the expected answer is looked up first.
    // By now neither $TERMINFO nor ~/.terminfo exists, and the folder in $TERMINFO_DIRS has no
    // such entry.
    bool system_has_dumb = fs::exists("/lib/terminfo/d/dumb") || fs::exists("/usr/share/terminfo/d/dumb") ||
                           fs::exists("/etc/terminfo/d/dumb");
    EXPECT_EQ(Terminfo::load("dumb").entry.has_value(), system_has_dumb);
}

// A TERM that would lead out of the folders is refused before any file is
// opened, even where the path it makes leads to a readable entry.
TEST_F(TerminfoFiles, NamesThatWalkOutOfTheFoldersAreRefused) {
    std::string folder = compile("dmsconv-out|o,\n\tcolors#8,\n", "outside");
    fs::create_directories(dir_ + "/in/.");
    setenv("TERMINFO", (dir_ + "/in").c_str(), 1);
    // dir/in/./../outside/d/dmsconv-out is the compiled entry.
    ASSERT_TRUE(fs::exists(dir_ + "/in/./../outside/d/dmsconv-out"));
    // The names cover a relative way out, the parent folder alone, an empty name, an absolute
    // path, a slash inside the name, and 129 characters, one more than the longest accepted.
    for (const std::string& name : {std::string("../outside/d/dmsconv-out"), std::string(".."), std::string(""),
                                    folder + "/d/dmsconv-out", std::string("d/dmsconv-out"), std::string(129, 'x')}) {
        EXPECT_FALSE(terminfo_name_acceptable(name)) << name;
        EXPECT_FALSE(Terminfo::load(name).entry) << name;
    }
    for (const char* name : {"xterm-256color", "screen.xterm-256color", "dmsconv-out", "vt100"})
        EXPECT_TRUE(terminfo_name_acceptable(name)) << name;
    EXPECT_TRUE(terminfo_name_acceptable(std::string(128, 'x')));
}

// A value as infocmp prints it (\E, ^X, \072, \^, %^ ...), as its bytes. In
// a % operator the character after the % is itself: "%^M" is the XOR
// operator and an M, not % and a carriage return.
std::string unescaped(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%' && i + 1 < text.size()) {
            out += c;
            out += text[++i];
        } else if (c == '^' && i + 1 < text.size()) {
            char x = text[++i];
            out += x == '?' ? '\x7f' : static_cast<char>(x & 0x1F);
        } else if (c == '\\' && i + 1 < text.size()) {
            char x = text[++i];
            if (x >= '0' && x <= '7') {
                int value = 0;
                for (int d = 0; d < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7'; ++d, ++i)
                    value = value * 8 + (text[i] - '0');
                --i;
                out += static_cast<char>(value == 0 ? 0x80 : value);  // \0: NUL, stored as 80h
                continue;
            }
            static const std::map<char, char> named = {{'E', '\x1b'}, {'e', '\x1b'}, {'n', '\n'}, {'l', '\n'},
                                                       {'r', '\r'},   {'t', '\t'},   {'b', '\b'}, {'f', '\f'},
                                                       {'s', ' '},    {'a', '\a'}};
            auto it = named.find(x);
            out += it != named.end() ? it->second : x;  // \\, \, \: \^ stand for themselves
        } else {
            out += c;
        }
    }
    return out;
}

TEST(TerminfoSystemEntries, InfocmpTextUnescapes) {
    struct Case {
        const char* shown;
        const char* bytes;
    };
    // clang-format off
    const Case cases[] = {
        // shown by infocmp               the entry's bytes
        {"^B%^M",                         "\x02%^M"},
        {"\\014%p2%'`'%^%c",              "\x0c%p2%'`'%^%c"},
        {"\\E[%i%p1%d;%p2%dH",            "\x1b[%i%p1%d;%p2%dH"},
        {"%%^M",                          "%%\r"},
        {"^?\\^\\,\\:\\\\",               "\x7f^,:\\"},
        {"\\0\\200\\072",                 "\x80\x80:"},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(unescaped(c.shown), c.bytes) << c.shown;
}

// Makes two acsc values comparable whatever the order of their pairs: "qqaa" becomes "aaqq".
// Repeated pairs stay, and an odd last character is dropped.
std::string sorted_pairs(const std::string& pairs) {
    std::vector<std::string> list;
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) list.push_back(pairs.substr(i, 2));
    std::sort(list.begin(), list.end());
    std::string out;
    for (const std::string& pair : list) out += pair;
    return out;
}

// The system's own terminfo library, loaded at run time (no headers or
// development package needed): each entry as it reads it.
class SystemTerminfoLibrary {
public:
    SystemTerminfoLibrary() {
        handle_ = dlopen("libtinfo.so.6", RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr) return;
        setupterm_ = reinterpret_cast<int (*)(const char*, int, int*)>(dlsym(handle_, "setupterm"));
        set_curterm_ = reinterpret_cast<void* (*)(void*)>(dlsym(handle_, "set_curterm"));
        del_curterm_ = reinterpret_cast<int (*)(void*)>(dlsym(handle_, "del_curterm"));
        tigetstr_ = reinterpret_cast<char* (*)(const char*)>(dlsym(handle_, "tigetstr"));
        tigetnum_ = reinterpret_cast<int (*)(const char*)>(dlsym(handle_, "tigetnum"));
        tigetflag_ = reinterpret_cast<int (*)(const char*)>(dlsym(handle_, "tigetflag"));
        null_ = open("/dev/null", O_WRONLY | O_CLOEXEC);
    }
    // The library stays loaded: what it keeps for itself stays in its reach.
    ~SystemTerminfoLibrary() {
        if (null_ >= 0) close(null_);
    }
    bool usable() const {
        return setupterm_ && set_curterm_ && del_curterm_ && tigetstr_ && tigetnum_ && tigetflag_ && null_ >= 0;
    }

    struct Read {
        std::map<std::string, std::optional<std::string>> strings;
        int colours = -1;
        bool bce = false;
        bool pairs_sorted = false;  // infocmp shows acsc's pairs sorted
    };
    // Nothing where the library keeps no entry: it drops a generic one
    // ("gn"); a hard-copy one it refuses but keeps.
    std::optional<Read> load(const std::string& name, const std::vector<std::string>& caps) {
        int status = 0;
        setupterm_(name.c_str(), null_, &status);
        void* term = set_curterm_(nullptr);
        if (term == nullptr) return std::nullopt;
        set_curterm_(term);
        Read read;
        for (const std::string& cap : caps) {
            char* value = tigetstr_(cap.c_str());
            // 0: absent; -1: cancelled, which the program takes as absent too.
            if (value == nullptr || value == reinterpret_cast<char*>(-1)) {
                read.strings[cap] = std::nullopt;
            } else {
                read.strings[cap] = std::string(value);
            }
        }
        int colours = tigetnum_("colors");
        read.colours = colours < 0 ? -1 : colours;
        read.bce = tigetflag_("bce") == 1;
        del_curterm_(set_curterm_(nullptr));
        return read;
    }

private:
    void* handle_ = nullptr;
    int null_ = -1;
    int (*setupterm_)(const char*, int, int*) = nullptr;
    void* (*set_curterm_)(void*) = nullptr;
    int (*del_curterm_)(void*) = nullptr;
    char* (*tigetstr_)(const char*) = nullptr;
    int (*tigetnum_)(const char*) = nullptr;
    int (*tigetflag_)(const char*) = nullptr;
};

// The entries the library keeps none of, as infocmp shows them: one shell
// for all of them (there are a few).
std::map<std::string, SystemTerminfoLibrary::Read> infocmp_reads(const std::string& top,
                                                                 const std::vector<std::string>& names,
                                                                 const std::vector<std::string>& caps) {
    std::map<std::string, SystemTerminfoLibrary::Read> reads;
    if (names.empty()) return reads;
    std::string command =
        "sh -c 'top=$1; shift; for n; do echo \"@$n\"; infocmp -x -1 -q -A \"$top\" \"$n\" || exit 1; done' sh '" +
        top + "'";
    for (const std::string& name : names) command += " '" + name + "'";
    command += " 2> /dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return reads;
    std::map<std::string, std::map<std::string, std::string>> shown;
    std::string current;
    char line[4096];
    while (fgets(line, sizeof line, pipe) != nullptr) {
        std::string text = line;
        if (text[0] == '@') {
            current = text.substr(1, text.size() - 2);
            shown[current];
            continue;
        }
        if (text.empty() || text[0] != '\t') continue;
        text = text.substr(1, text.find_last_of(',') - 1);
        size_t sign = text.find_first_of("=#");
        shown[current][text.substr(0, sign)] = sign == std::string::npos ? "" : text.substr(sign);
    }
    if (pclose(pipe) != 0) return {};
    for (const auto& [name, values] : shown) {
        SystemTerminfoLibrary::Read& read = reads[name];
        for (const std::string& cap : caps) {
            auto it = values.find(cap);
            read.strings[cap] = it == values.end() ? std::nullopt : std::optional(unescaped(it->second.substr(1)));
        }
        auto colours = values.find("colors");
        read.colours = colours == values.end() ? -1 : std::stoi(colours->second.substr(1), nullptr, 0);
        read.bce = values.count("bce") == 1;
        read.pairs_sorted = true;
    }
    return reads;
}

// Every entry of the system's folders: each capability the program reads
// has the value the system's own library reads for it, or is missing in
// both.
TEST(TerminfoSystemEntries, EveryEntryReadsAsTheSystemLibraryReadsIt) {
    SystemTerminfoLibrary library;
    if (!library.usable()) GTEST_SKIP() << "the system's terminfo library (libtinfo.so.6) cannot be loaded";
    std::vector<std::string> names = used_strings();
    for (const char* extended : {"Ss", "Se"}) names.push_back(extended);
    const char* terminfo = std::getenv("TERMINFO");
    const std::optional<std::string> saved = terminfo ? std::optional<std::string>(terminfo) : std::nullopt;
    int entries = 0;
    for (const char* top : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
        // The library looks in $TERMINFO first: there, only this folder.
        setenv("TERMINFO", top, 1);
        std::map<std::string, std::optional<TerminfoEntry>> ours;
        std::map<std::string, SystemTerminfoLibrary::Read> theirs;
        std::vector<std::string> dropped;
        std::error_code error;
        for (const fs::directory_entry& letter : fs::directory_iterator(top, error)) {
            if (!letter.is_directory()) continue;
            for (const fs::directory_entry& file : fs::directory_iterator(letter.path(), error)) {
                const std::string name = file.path().filename();
                std::ifstream in(file.path(), std::ios::binary);
                const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
                ours[name] = TerminfoEntry::parse(bytes);
                EXPECT_TRUE(ours[name]) << file.path();
                std::optional<SystemTerminfoLibrary::Read> read = library.load(name, names);
                if (read) {
                    theirs[name] = *read;
                } else {
                    dropped.push_back(name);
                }
            }
        }
        std::map<std::string, SystemTerminfoLibrary::Read> shown = infocmp_reads(top, dropped, names);
        EXPECT_EQ(shown.size(), dropped.size()) << "infocmp did not show every entry the library drops, in " << top;
        theirs.merge(shown);
        for (const auto& [name, entry] : ours) {
            auto read = theirs.find(name);
            if (!entry || read == theirs.end()) continue;
            ++entries;
            for (const std::string& cap : names) {
                std::optional<std::string_view> value = entry->string(cap);
                std::optional<std::string> got;
                if (value) got = std::string(*value);
                std::optional<std::string> wanted = read->second.strings.at(cap);
                if (cap == "acsc" && read->second.pairs_sorted && got && wanted) {
                    got = sorted_pairs(*got);
                    wanted = sorted_pairs(*wanted);
                }
                EXPECT_EQ(got, wanted) << name << " " << cap;
            }
            EXPECT_EQ(entry->number("colors"), read->second.colours) << name;
            EXPECT_EQ(entry->flag("bce"), read->second.bce) << name;
        }
    }
    if (saved) {
        setenv("TERMINFO", saved->c_str(), 1);
    } else {
        unsetenv("TERMINFO");
    }
    if (entries == 0) GTEST_SKIP() << "no terminfo entries on this machine";
}

}  // namespace
