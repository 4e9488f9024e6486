// One row of the batch filter and the same angle through the whole
// dialogue, as comparable outcomes: for the batch differential and the
// batch fuzz harness.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "arithmetic/arithmetic.h"
#include "batch/angle_rows.h"
#include "dialogue/conversion_dialogue.h"
#include "lifecycle/lifecycle.h"
#include "pc/pc.h"
#include "host/scripted_host.h"

namespace angle_outcomes {

// What a row gave: a value, or a refusal with its message.
struct Outcome {
    bool refused = false;
    std::string message;  // the refusal's text
    uint32_t bits = 0;    // the Single
    std::string digits;   // as the result line shows it, sign blank taken off
    bool operator==(const Outcome&) const = default;
};

inline std::string describe(const Outcome& o) {
    if (o.refused) return "refused \"" + o.message + "\"";
    char bits[16];
    std::snprintf(bits, sizeof bits, "%08X", o.bits);
    return std::string(bits) + " \"" + o.digits + "\"";
}

inline Outcome batch_outcome(const std::string& row, EngineKind engine) {
    start_arithmetic_unit(engine);
    std::vector<uint8_t> line(row.begin(), row.end());
    line.push_back('\n');
    AngleRow result = convert_angle_row(line.data(), row.size());
    Outcome o;
    if (result.kind == AngleRow::Kind::Refused) {
        o.refused = true;
        o.message = refusal_text(result.refusal);
        return o;
    }
    o.bits = result.value.bits;
    char text[angle_text_room];
    o.digits.assign(text, decimal_degrees_text(result.value, text));
    return o;
}

// The dialogue with both standard streams redirected: the fields, one a
// line, then the closing entry. Its first refusal decides, as the row's.
inline Outcome dialogue_outcome(const std::vector<std::string>& fields, EngineKind engine) {
    ScriptedHost host;
    host.input_kind = HandleKind::File;
    host.output_kind = HandleKind::File;
    for (const std::string& field : fields) host.input += field + "\n";
    for (size_t n = fields.size(); n < 3; ++n) host.input += "\n";
    host.input += "\n";
    PcSettings settings;
    settings.coprocessor = engine == EngineKind::Hardware;
    StandInPc pc(settings, host);
    run_process(pc, start_program);

    const std::string& out = host.output;
    Outcome o;
    size_t redo = out.find("Redo from start\r\n");
    if (redo != std::string::npos) {
        o.refused = true;
        o.message = "Redo from start";
        for (const char* text : {"Overflow", "Type mismatch"}) {
            std::string before = std::string("\r\n") + text + "\r\n";
            if (redo >= before.size() - 2 && out.compare(redo - before.size(), before.size(), before) == 0)
                o.message = text;
        }
        return o;
    }
    if (out.find("Overflow in module DMSCONV1 at address") != std::string::npos) {
        o.refused = true;
        o.message = "Overflow";
        return o;
    }
    static const std::string label = "Valor decimal:\r\n\r\n          Grados......";
    size_t at = out.find(label);
    if (at == std::string::npos) {
        o.refused = true;
        o.message = "(no result in the transcript)";
        return o;
    }
    at += label.size();
    size_t end = out.find(" \r\n", at);
    o.digits = out.substr(at, end - at);
    if (!o.digits.empty() && o.digits[0] == ' ') o.digits.erase(0, 1);
    o.bits = dialogue_variables().degrees.bits;
    return o;
}

}  // namespace angle_outcomes
