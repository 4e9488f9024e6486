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

// The batch row's outcome for each of its angles, or one refused outcome
// with the row's message (the dialogue's, or the filter's own cause).
inline std::vector<Outcome> batch_outcomes(const std::string& row, EngineKind engine, AngleReadingRules rules = {}) {
    start_arithmetic_unit(engine);
    const auto* text = reinterpret_cast<const uint8_t*>(row.data());
    AngleFormulaRun formula;
    AngleRow result = convert_angle_row(text, row.size(), rules, formula);
    if (result.kind == AngleRow::Kind::Refused) {
        Outcome o;
        o.refused = true;
        o.message = result.fault == AngleFault::None ? refusal_text(result.refusal) : angle_fault_text(result.fault);
        return {o};
    }
    std::vector<Outcome> outcomes;
    for (int n = 0; n < result.count; ++n) {
        Outcome o;
        o.bits = result.value[n].bits;
        char digits[angle_text_room];
        o.digits.assign(digits, decimal_degrees_text(result.value[n], digits));
        outcomes.push_back(o);
    }
    return outcomes;
}

// A row of one angle (or none: an empty line gives a value of no digits).
inline Outcome batch_outcome(const std::string& row, EngineKind engine) {
    std::vector<Outcome> outcomes = batch_outcomes(row, engine);
    if (outcomes.size() == 1) return outcomes[0];
    Outcome o;
    o.refused = true;
    o.message = outcomes.empty() ? "(no angle)" : "(two angles)";
    return o;
}

// The outcome of an angle of the southern or western hemisphere: the
// dialogue's value with its sign changed (0 stays 0), its digits with a
// minus given or taken.
inline Outcome negated(Outcome o) {
    if (o.refused || (o.bits & 0x7FFFFFFF) == 0) return o;
    o.bits ^= 0x80000000;
    o.digits = o.digits[0] == '-' ? o.digits.substr(1) : "-" + o.digits;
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
