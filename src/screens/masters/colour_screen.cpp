/*
 * Runs a single transaction on one colour and reports the outcome through the caller's arguments.
 * tcolor copies the incoming code and mode first, then builds hooks that share the arguments by
 * reference: the start marks the call as unfinished, the commit restores the code and closes the
 * screen, and the close writes the mode back. For a new colour the key comes from psumcolor, and a
 * sample built from the three intensities is shown beside the fields.
 */
#include "screens/masters/colour_screen.h"

#include "forms/view/screen_window.h"
#include "installation/workstation.h"
#include "screens/screens.h"
#include "tables/attributes.h"
#include "tables/maps.h"
#include "tables/products.h"

#include <algorithm>

namespace telvoran {

namespace {

constexpr int highestColourCode = 9999;
constexpr int fullIntensity = 255;
// Seven characters hold a # and two hexadecimal digits for each of the three components.
constexpr auto sampleColour = ColumnTypes::text(7).named("sample");

bool repaintSample(ScreenRecord& colour)
{
    // Clamping keeps a component to two digits. A stored 300 would print as 12c and make the text
    // too long for the column; clamped it gives ff.
    const auto part = [&](const Column<int>& column) { return std::clamp(colour[column], 0, fullIntensity); };
    // Red 255, green 128 and blue 0 give #ff8000.
    colour.set(sampleColour(
        QString::asprintf("#%02x%02x%02x", part(COLOR::ColrRed), part(COLOR::ColrGreen), part(COLOR::ColrBlue))));
    return true;
}

ScreenField intensity(const ScreenField& component)
{
    return component.between(0, fullIntensity, component.column.name);
}

} // namespace

// Codes grow from the highest while there is room: 41 gives 42, and 9998 gives 9999. From 9999 on,
// the gaps are searched instead.
std::optional<int> psumcolor(Context& ctx)
{
    const auto highest = ctx.db.first("SELECT MAX(ColrCod) FROM COLOR").number().toInteger();
    // The floor of 0 makes 1 the first code given, even if the highest one stored is negative.
    if (highest < highestColourCode)
        return std::max(static_cast<int>(highest), 0) + 1;

    int free = 1;
    // The ascending order and the limit to positive codes let one pass find the gap. With 1, 2 and
    // 4 stored, free reaches 3 when the row with 4 comes up, and 3 is returned.
    for (const Row& colour : ctx.db.all("SELECT ColrCod FROM COLOR WHERE ColrCod > 0 ORDER BY ColrCod")) {
        if (colour[COLOR::ColrCod] != free)
            return free;
        ++free;
    }
    return std::nullopt;
}

ScreenDefinition tcolor(Arguments& arguments)
{
    const int incoming = valueAs<int>(arguments.at(0));
    const QString modeCode = valueAs<QString>(arguments.at(1));
    const auto mode = recordModeOf(modeCode);
    // A negative code asks for a free one only in Insert mode. In another mode codeOnScreen turns
    // it into 0.
    const bool takesFreeCode = incoming < 0 && mode == RecordMode::Insert;

    const auto code = ScreenField(COLOR::ColrCod, "Color");
    const auto name = ScreenField(COLOR::ColrDes).capitals();
    const auto abbreviation = ScreenField(COLOR::ColrAbrv, "Abreviación").capitals();
    const auto red = intensity(ScreenField(COLOR::ColrRed, "Color Rojo"));
    const auto green = intensity(ScreenField(COLOR::ColrGreen, "Color Verde"));
    const auto blue = intensity(ScreenField(COLOR::ColrBlue, "Color Azul").rule(repaintSample));
    const auto sample = ScreenField(sampleColour).displayOnly();

    // The code is worked out when the hook runs, not when the screen is defined, so a later run
    // sees colours stored meanwhile. If no code is free it yields 9999.
    const auto codeOnScreen = [=](ScreenRecord& colour) {
        return Value(takesFreeCode ? psumcolor(colour.context()).value_or(highestColourCode) : std::max(incoming, 0));
    };
    const auto showStoredSample = [](ScreenRecord& colour) {
        if (colour.mode() != RecordMode::Insert)
            repaintSample(colour);
    };
    // The "nothing stored" answer is set before anything else, so it also stands when the mode is
    // refused or the user leaves early. Only exactly -1 is replaced; another negative code stays
    // as it came.
    const auto start = [=, &arguments](ScreenRecord& colour) {
        if (incoming == newColour)
            arguments[0] = noNewColour;
        return mode || colour.refuse("Modo no válido: " + modeCode);
    };
    const auto finish = [=, &arguments](ScreenRecord& colour) {
        preservar(colour.context(), "COLOR", 0);
        // Puts back the code received, which for a new colour replaces the -2 set at the start.
        // The caller thus gets -1, not the code that was stored.
        arguments[0] = incoming;
        colour.closeScreen();
    };
    // An unrecognised mode goes back as the text received, since there is no valid mode to encode.
    const auto handModeBack = [=, &arguments](ScreenRecord& colour) {
        arguments[1] = mode ? codeOf(colour.mode()) : modeCode;
    };

    using namespace layout;
    return {
        .heading = {"Color", "TColor", 135},
        .header = {.table = COLOR::table,
                   .fixedKey = codeOnScreen,
                   .guards = {{MAPCOL::ColrCod2, " Color en Mapa "},
                              {MAPCOL::ColrCod1, " Color en Mapa "},
                              {PRODUC::ColrCod, " Producto "},
                              {MASCOL::ColrCod, " Color en Maestro "}},
                   // Whoever loses the race for a code goes on with the next free one.
                   .rereadsRefusedInsert = takesFreeCode,
                   .afterLoad = showStoredSample},
        .layout = beside({stack({row({code, name}), abbreviation, red, green, blue}), swatch(sample)}),
        .fixedMode = mode,
        .hasNavigationButtons = false,
        .start = start,
        .afterCommit = finish,
        .atClose = handModeBack,
    };
}

void registerColourScreens(FormRegistry& forms)
{
    forms.add(screenForm("tcolor", {newColour, codeOf(RecordMode::Insert)}, tcolor));
}

} // namespace telvoran
