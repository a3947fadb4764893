/*
 * Holds the code and caption of each record mode in one table, which is searched by mode for its
 * texts and by code for its mode.
 */
#include "forms/screen/screen_record.h"

#include "platform/values/text.h"

#include <algorithm>
#include <array>

namespace telvoran {

namespace {

struct ModeTexts {
    RecordMode mode;
    const char* code;
    const char* caption;
};

constexpr std::array<ModeTexts, 4> modeTexts{{
    {RecordMode::Insert, "INS", "Insertar"},
    {RecordMode::Update, "UPD", "Modificar"},
    {RecordMode::Delete, "DLT", "Eliminar"},
    {RecordMode::Display, "DSP", "DSP"},
}};

const ModeTexts& textsOf(RecordMode mode)
{
    // The search result is dereferenced without a test for the end, so a mode added to RecordMode
    // needs its row in the table too.
    return *std::ranges::find(modeTexts, mode, &ModeTexts::mode);
}

} // namespace

QString codeOf(RecordMode mode)
{
    return textsOf(mode).code;
}

std::optional<RecordMode> recordModeOf(const QString& code)
{
    for (const ModeTexts& texts : modeTexts) {
        if (sameText(code, texts.code))
            return texts.mode;
    }
    return std::nullopt;
}

QString captionOf(RecordMode mode)
{
    return textsOf(mode).caption;
}

} // namespace telvoran
