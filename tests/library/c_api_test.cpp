// The C library against the dialogue: each row of cases.tsv through the
// whole program on the scripted host, then through the C API.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "dmsconv.h"
#include "support/angle_outcomes.h"

namespace {

// One row of the table. The line number is kept for failure messages. An empty dialogue column
// means that only the library's answer is checked. The result column uses the notation of
// result_of: digits, "-" for no angle, or "!" and a message.
struct Case {
    int line = 0;
    std::string kind, input, dialogue, result;
};

// Empty parts are kept, so "1||3" gives "1", "" and "3", and an empty text gives one empty part.
// read_cases relies on this: a row with an empty dialogue column still has four columns. For the
// last part end is npos, and substr cuts the oversized count down to what is left.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// Skipped lines still advance the counter, so the number in a message is the one an editor shows.
// A file that cannot be opened gives an empty list without a failure here; the row count asserted
// in the first test catches that.
std::vector<Case> read_cases() {
    std::ifstream file(DMSCONV_LIBRARY_CASES);
    std::vector<Case> cases;
    std::string text;
    for (int line = 1; std::getline(file, text); ++line) {
        if (text.empty() || text[0] == '#') continue;
        std::vector<std::string> columns = split(text, '\t');
        if (columns.size() != 4) {
            ADD_FAILURE() << "cases.tsv:" << line << ": " << columns.size() << " columns";
            continue;
        }
        cases.push_back({line, columns[0], columns[1], columns[2], columns[3]});
    }
    return cases;
}

// Read on the first call and kept until the program ends, so pointers into the rows' strings stay
// valid for the test that gathers them.
const std::vector<Case>& cases() {
    static const std::vector<Case> all = read_cases();
    return all;
}

// Comparing bits is stricter than comparing floats: 0 and -0 differ, and a NaN equals a NaN of the
// same pattern.
uint32_t bits_of(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The length returned by dmsconv_format leaves out the closing 0 byte, which the check against
// strlen pins down.
std::string digits_of(const dmsconv_converter* converter, float value) {
    char text[DMSCONV_DIGITS_ROOM];
    size_t length = dmsconv_format(converter, value, text, sizeof text);
    EXPECT_EQ(length, std::strlen(text));
    return text;
}

// What a call gave, in the table's form.
std::string result_of(const dmsconv_converter* converter, int status, float value) {
    // This has to come before the general refusal, or an empty angle would read "!no angle"
    // instead of "-".
    if (status == DMSCONV_EMPTY) return "-";
    if (status != DMSCONV_OK) return std::string("!") + dmsconv_message(status);
    return digits_of(converter, value);
}

// The row's result and the values' bits as the dialogue gives them for the
// row's entries: one angle's three, or two angles' (" / " between).
struct DialogueResult {
    std::string result;
    std::vector<uint32_t> bits;
};

// The dialogue's entries stand between bars. After the prefix "negated " they are entered without
// the sign, and the sign is put on the outcome: a minus before the digits and bit 31 flipped, so
// 3F800000h (1) becomes BF800000h (-1). A refusal is returned before that step, so its message
// gets no minus.
DialogueResult one_dialogue_result(const std::string& dialogue, EngineKind engine) {
    const std::string negation = "negated ";
    bool negated = dialogue.starts_with(negation);
    std::vector<std::string> entries = split(dialogue.substr(negated ? negation.size() : 0), '|');
    angle_outcomes::Outcome o = angle_outcomes::dialogue_outcome(entries, engine);
    if (o.refused) return {"!" + o.message, {}};
    if (negated) return {"-" + o.digits, {o.bits ^ 0x80000000u}};
    return {o.digits, {o.bits}};
}

// Each angle goes through the dialogue separately: "1|2|3 / 4|5|6" makes two runs, whose digits
// are joined by one space and whose bits are listed in order. The first refusal becomes the result
// of the whole row, without bits, even if an earlier angle was accepted. An accepted angle has
// exactly one bit pattern, so bits[0] exists past that check.
DialogueResult dialogue_result(const Case& c, EngineKind engine) {
    DialogueResult whole;
    size_t start = 0;
    for (;;) {
        size_t end = c.dialogue.find(" / ", start);
        DialogueResult one = one_dialogue_result(c.dialogue.substr(start, end - start), engine);
        if (one.result[0] == '!') return one;
        whole.result += (whole.result.empty() ? "" : " ") + one.result;
        whole.bits.push_back(one.bits[0]);
        if (end == std::string::npos) return whole;
        start = end + 3;
    }
}

struct Engine {
    const char* name;
    dmsconv_engine engine;
    EngineKind kind;
};
// Pairs the C API's engine constant with the one the scripted dialogue takes, so both sides of a
// comparison compute on the same engine.
constexpr Engine engines[] = {
    {"software", DMSCONV_ENGINE_SOFTWARE, EngineKind::Software},
    {"hardware", DMSCONV_ENGINE_HARDWARE, EngineKind::Hardware},
};

// Owns one converter for a scope and frees it even when an ASSERT leaves the test early. Copying
// is deleted because two owners would free the same pointer. get() is null if the library gave no
// converter.
class Converter {
public:
    explicit Converter(dmsconv_engine engine) : converter_(dmsconv_converter_new(engine)) {}
    ~Converter() { dmsconv_converter_free(converter_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    const dmsconv_converter* get() const { return converter_; }

private:
    dmsconv_converter* converter_;
};

TEST(LibraryCases, EveryRowIsTheDialoguesAndTheLibrarysOnBothEngines) {
    // Without this, an empty or unreadable table would pass, as the loops below would have nothing
    // to check.
    ASSERT_GT(cases().size(), 30u);
    for (const Engine& engine : engines) {
        if (!dmsconv_engine_available(engine.engine)) continue;
        Converter converter(engine.engine);
        ASSERT_NE(converter.get(), nullptr);
        for (const Case& c : cases()) {
            SCOPED_TRACE("cases.tsv:" + std::to_string(c.line) + " " + c.kind + " \"" + c.input + "\" on the " +
                         engine.name + " engine");
            DialogueResult dialogue;
            if (!c.dialogue.empty()) {
                dialogue = dialogue_result(c, engine.kind);
                EXPECT_EQ(dialogue.result, c.result) << "the dialogue gives another result than the table's";
            }
            // NAN and an error status are the starting values, so a result that was never written
            // cannot pass for an accepted one.
            float value = NAN;
            int status = DMSCONV_INTERNAL_ERROR;
            std::vector<uint32_t> bits;
            std::string result;
            if (c.kind == "pair") {
                float values[2] = {NAN, NAN};
                int count = 0;
                status = dmsconv_angle_pair(converter.get(), c.input.data(), c.input.size(), values, &count);
                result = result_of(converter.get(), status, values[0]);
                // values[0] is already in the result, so the loop adds digits only from the second
                // value on, but collects the bits of each. After a refusal it does not run, and
                // count is not used.
                for (int n = 0; status == DMSCONV_OK && n < count; ++n) {
                    if (n > 0) result += " " + digits_of(converter.get(), values[n]);
                    bits.push_back(bits_of(values[n]));
                }
            } else if (c.kind == "entry") {
                // Entries go in with the NUL-terminated marker, angles and pairs with an explicit
                // length, so the rows exercise both ways of giving a length.
                status = dmsconv_entry(converter.get(), c.input.c_str(), DMSCONV_NUL_TERMINATED, &value);
                // The dialogue shows the entry through the formula with 0, 0.
                float shown = NAN;
                if (status == DMSCONV_OK) {
                    EXPECT_EQ(dmsconv_formula(converter.get(), value, 0, 0, &shown), DMSCONV_OK);
                }
                // Only the bits come from the formula's output; the digits compared below are
                // formatted from the entry's own value.
                bits = {bits_of(shown)};
            } else if (c.kind == "degrees") {
                std::vector<std::string> e = split(c.input, '|');
                // The three pointers below need three parts; a row with another number ends the
                // whole test here.
                ASSERT_EQ(e.size(), 3u);
                status = dmsconv_degrees(converter.get(), e[0].c_str(), e[1].c_str(), e[2].c_str(), &value);
                bits = {bits_of(value)};
            } else if (c.kind == "angle") {
                status = dmsconv_angle(converter.get(), c.input.data(), c.input.size(), &value);
                bits = {bits_of(value)};
            } else {
                ADD_FAILURE() << "unknown kind";
                continue;
            }
            if (c.kind != "pair") result = result_of(converter.get(), status, value);
            EXPECT_EQ(result, c.result);
            // A refused row has no bits on the dialogue's side, while bits may hold the NAN from
            // above, so the two are compared only after success.
            if (status == DMSCONV_OK && !c.dialogue.empty()) {
                EXPECT_EQ(bits, dialogue.bits);
            }
        }
    }
}

// The null converter stands for the default engine in both the batch call and the single ones. The
// batch returns the number of refusals, counted here from the results that begin with "!"; a "-"
// is not counted.
TEST(LibraryCases, TheAngleRowsInOneCallAreTheRowsOneByOne) {
    std::vector<const char*> texts;
    std::vector<size_t> lengths;
    size_t refusals = 0;
    for (const Case& c : cases()) {
        if (c.kind != "angle") continue;
        texts.push_back(c.input.data());
        lengths.push_back(c.input.size());
        if (c.result[0] == '!') ++refusals;
    }
    std::vector<float> values(texts.size());
    std::vector<int> statuses(texts.size());
    EXPECT_EQ(dmsconv_angles(nullptr, texts.data(), lengths.data(), texts.size(), values.data(), statuses.data()),
              refusals);
    for (size_t i = 0; i < texts.size(); ++i) {
        float one = NAN;
        int status = dmsconv_angle(nullptr, texts[i], lengths[i], &one);
        EXPECT_EQ(statuses[i], status) << texts[i];
        // The batch puts NaN where a row has no value, unlike the single call, which leaves its
        // output untouched. Accepted values have to match to the bit.
        if (status == DMSCONV_OK)
            EXPECT_EQ(bits_of(values[i]), bits_of(one)) << texts[i];
        else
            EXPECT_TRUE(std::isnan(values[i])) << texts[i];
    }
}

TEST(LibraryCalls, CallsMadeWronglyAreRefusedAndChangeNothing) {
    // 7 is a marker: the later checks for 7 show that none of the refused calls wrote to it.
    float value = 7;
    char text[DMSCONV_DIGITS_ROOM] = "x";
    EXPECT_EQ(dmsconv_entry(nullptr, nullptr, 0, &value), DMSCONV_INVALID_ARGUMENT);
    EXPECT_EQ(dmsconv_entry(nullptr, "1", 1, nullptr), DMSCONV_INVALID_ARGUMENT);
    EXPECT_EQ(dmsconv_angle(nullptr, nullptr, 0, &value), DMSCONV_INVALID_ARGUMENT);
    EXPECT_EQ(dmsconv_degrees(nullptr, "1", nullptr, "2", &value), DMSCONV_INVALID_ARGUMENT);
    EXPECT_EQ(dmsconv_formula(nullptr, 1, 2, 3, nullptr), DMSCONV_INVALID_ARGUMENT);
    EXPECT_EQ(value, 7);
    // A refusal leaves the value as it was.
    EXPECT_EQ(dmsconv_entry(nullptr, "1e39", DMSCONV_NUL_TERMINATED, &value), DMSCONV_OVERFLOW);
    EXPECT_EQ(dmsconv_angle(nullptr, "1 2 3 4", 7, &value), DMSCONV_TOO_MANY_FIELDS);
    float pair[2] = {7, 7};
    int count = 9;
    EXPECT_EQ(dmsconv_angle_pair(nullptr, "1 2 3 4", 7, pair, &count), DMSCONV_TOO_MANY_FIELDS);
    EXPECT_EQ(dmsconv_angle_pair(nullptr, "1", 1, pair, nullptr), DMSCONV_INVALID_ARGUMENT);
    EXPECT_EQ(pair[0], 7);
    EXPECT_EQ(count, 9);
    EXPECT_EQ(value, 7);
    // No room: nothing but the 0 byte.
    EXPECT_EQ(dmsconv_format(nullptr, 45.5f, text, 4), 0u);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(dmsconv_format(nullptr, 45.5f, text, 5), 4u);
    EXPECT_STREQ(text, "45.5");
    EXPECT_EQ(dmsconv_format(nullptr, 1.0f, nullptr, 8), 0u);
    EXPECT_EQ(dmsconv_angles(nullptr, nullptr, nullptr, 0, nullptr, nullptr), 0u);
    int statuses[2] = {0, 0};
    EXPECT_EQ(dmsconv_angles(nullptr, nullptr, nullptr, 2, &value, statuses), 2u);
    EXPECT_EQ(statuses[1], DMSCONV_INVALID_ARGUMENT);
    // The length of an entry is its own: bytes after it are not read.
    EXPECT_EQ(dmsconv_entry(nullptr, "12abc", 2, &value), DMSCONV_OK);
    EXPECT_EQ(value, 12);
}

TEST(LibraryCalls, EntriesTheEditorCannotHoldAreRefused) {
    float value = 0;
    // 255 characters are the longest entry accepted. The leading point keeps the value near 0.11;
    // 255 ones as a whole number would overflow a float and be refused for another reason.
    std::string longest(255, '1');
    longest[0] = '.';
    EXPECT_EQ(dmsconv_entry(nullptr, longest.data(), longest.size(), &value), DMSCONV_OK);
    std::string longer = longest + "1";
    EXPECT_EQ(dmsconv_entry(nullptr, longer.data(), longer.size(), &value), DMSCONV_REDO_FROM_START);
    for (const char* text : {"1\t", "4\n5", "\x1b"})
        EXPECT_EQ(dmsconv_entry(nullptr, text, DMSCONV_NUL_TERMINATED, &value), DMSCONV_REDO_FROM_START) << text;
    // A 0 byte inside the length is one of those.
    EXPECT_EQ(dmsconv_entry(nullptr, "1\0002", 3, &value), DMSCONV_REDO_FROM_START);
}

TEST(LibraryCalls, EnginesAndMessages) {
    EXPECT_STREQ(dmsconv_version(), "0.1.0");
    EXPECT_EQ(dmsconv_engine_available(DMSCONV_ENGINE_SOFTWARE), 1);
    EXPECT_EQ(dmsconv_engine_available(DMSCONV_ENGINE_DEFAULT), 1);
    bool hardware = dmsconv_engine_available(DMSCONV_ENGINE_HARDWARE) != 0;
    EXPECT_EQ(hardware, engine_available(EngineKind::Hardware));
    dmsconv_converter* converter = dmsconv_converter_new(DMSCONV_ENGINE_HARDWARE);
    // Asking for an engine the machine lacks gives null, not a converter on another engine.
    EXPECT_EQ(converter != nullptr, hardware);
    if (converter != nullptr) {
        EXPECT_EQ(dmsconv_converter_engine(converter), DMSCONV_ENGINE_HARDWARE);
    }
    dmsconv_converter_free(converter);
    // A null converter reports the default engine: hardware where it is available, otherwise
    // software.
    EXPECT_EQ(dmsconv_converter_engine(nullptr), hardware ? DMSCONV_ENGINE_HARDWARE : DMSCONV_ENGINE_SOFTWARE);
    EXPECT_EQ(dmsconv_converter_new(static_cast<dmsconv_engine>(3)), nullptr);
    dmsconv_converter_free(nullptr);

    struct Message {
        int status;
        const char* text;
    };
    // Success has an empty message, and an unknown status still gets a text, so result_of can
    // append the message without a null check.
    for (Message m : {Message{DMSCONV_OK, ""}, {DMSCONV_OVERFLOW, "Overflow"},
                      {DMSCONV_TYPE_MISMATCH, "Type mismatch"}, {DMSCONV_DIVISION_BY_ZERO, "Division by zero"},
                      {DMSCONV_REDO_FROM_START, "Redo from start"}, {DMSCONV_EMPTY, "no angle"},
                      {DMSCONV_KEY_BYTE, "a byte the dialogue takes as a key, not as text"},
                      {DMSCONV_MARKS_OUT_OF_ORDER, "marks out of order"},
                      {12345, "unknown status"}})
        EXPECT_STREQ(dmsconv_message(m.status), m.text) << m.status;
}

}  // namespace
