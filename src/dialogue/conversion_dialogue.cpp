/*
 * Runs the console dialogue from top to bottom: headings, three numeric entries, the formula, the
 * result and a closing entry. The entries land in one static set of variables, which the formula
 * then reads and partly overwrites, and which the accessor exposes afterwards. Before selected
 * steps the code notes a call site, so each note must stay ahead of the call it describes.
 */
#include "dialogue/conversion_dialogue.h"

#include "dialogue/angle_formula.h"
#include "console/line_entry.h"
#include "console/number_display.h"
#include "console/text_screen.h"
#include "runtime/run_time_errors.h"

namespace {

DialogueVariables variables = {};

// The dialogue's ten texts.
const TextString empty_text = {};
const TextString title = std::string_view("          CONVERSION DE COORDENADAS");
const TextString subtitle = std::string_view("          de valores angulares a valor decimal:");
const TextString angles_label = std::string_view("          Valores angulares:");
const TextString degrees_prompt = std::string_view("          Grados...... ");
const TextString minutes_prompt = std::string_view("          Minutos..... ");
const TextString seconds_prompt = std::string_view("          Segundos.... ");
const TextString result_label = std::string_view("          Valor decimal:");
const TextString result_prefix = std::string_view("          Grados......");
const TextString closing_prompt = std::string_view("                          press ENTER to finish");

// Offsets in the dialogue's code of the instruction after each call, which
// an error report names as its location.
namespace site {
constexpr uint16_t clear = 0x0035;
constexpr uint16_t title_color = 0x0047;
constexpr uint16_t entries = 0x0098;
constexpr uint16_t degrees = 0x00A9;
constexpr uint16_t minutes = 0x00BA;
constexpr uint16_t seconds = 0x00CB;
constexpr uint16_t formula = 0x00F4;
constexpr uint16_t result = 0x0126;
constexpr uint16_t closing = 0x015A;
}  // namespace site

// A count of zero or less prints nothing.
void blank_lines(int count) {
    for (int i = 0; i < count; ++i) print_line(empty_text);
}

}  // namespace

// Refers to the live variables, so a reference kept by the caller shows later entries and resets
// too.
const DialogueVariables& dialogue_variables() { return variables; }
void reset_conversion_dialogue() { variables = {}; }

void run_conversion_dialogue() {
    note_call_site(site::clear);
    clear_screen();
    blank_lines(3);
    note_call_site(site::title_color);
    set_color({14});
    print_line(title);
    print_line(subtitle);
    blank_lines(2);
    set_color({7});
    print_line(angles_label);
    print_line(empty_text);
    // Covers only the colour change below; the first entry notes its own site.
    note_call_site(site::entries);
    set_color({14});
    note_call_site(site::degrees);
    input_number(degrees_prompt, {}, variables.degrees);
    note_call_site(site::minutes);
    input_number(minutes_prompt, {}, variables.minutes);
    note_call_site(site::seconds);
    input_number(seconds_prompt, {}, variables.seconds);
    blank_lines(2);

    // degrees := (minutes / 60 + degrees) + seconds / 3600.
    note_call_site(site::formula);
    // The result replaces the entered degrees, while minutes and seconds keep their entries: 215,
    // 32, 53 turns degrees into about 215.54806. An overflow is raised before the call returns,
    // while the formula's site is still the one noted here.
    variables.degrees = decimal_degrees(variables.degrees, variables.minutes, variables.seconds);

    set_color({7});
    print_line(result_label);
    print_line(empty_text);
    set_color({14});
    print_text(result_prefix);
    note_call_site(site::result);
    print_number_line(variables.degrees);
    set_color({7});
    blank_lines(3);
    note_call_site(site::closing);
    // This entry has its own variable, so whatever is typed here leaves the result in degrees
    // intact.
    input_number(closing_prompt, {}, variables.closing_entry);
}
