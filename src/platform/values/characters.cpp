/*
 * Splits UTF-16 text into the characters that a reader sees, by ICU's rules, and picks the code
 * point that leads one of them. Splitting sets the thread's own iterator to the text at hand,
 * while picking needs only each code point's properties.
 */
#include "platform/values/text.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>

#include <memory>
#include <stdexcept>

// The one place that knows where Unicode's character boundaries come from.

namespace telvoran {

namespace {

struct CloseBreaks {
    void operator()(UBreakIterator* breaks) const { ubrk_close(breaks); }
};

/// Made once a thread, since making one reads its rules; each text is then set into it.
UBreakIterator* characterBreaks()
{
    // If opening fails, the throw leaves this uninitialised, so the thread's next call tries
    // again.
    thread_local const std::unique_ptr<UBreakIterator, CloseBreaks> breaks = [] {
        UErrorCode error = U_ZERO_ERROR;
        std::unique_ptr<UBreakIterator, CloseBreaks> made(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &error));
        if (U_FAILURE(error))
            throw std::runtime_error(std::string("No se pueden leer las reglas de caracteres de Unicode: ")
                                     + u_errorName(error));
        return made;
    }();
    return breaks.get();
}

} // namespace

std::vector<qsizetype> characterEnds(QStringView text)
{
    static_assert(sizeof(UChar) == sizeof(QChar));
    std::vector<qsizetype> ends;
    if (text.isEmpty())
        return ends;
    UBreakIterator* breaks = characterBreaks();
    UErrorCode error = U_ZERO_ERROR;
    ubrk_setText(breaks, reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()), &error);
    if (U_FAILURE(error))
        throw std::runtime_error(std::string("Texto demasiado largo para separar sus caracteres: ")
                                 + u_errorName(error));
    // Position 0 is left out and the text's length is the last end: "e", a combining acute and "x"
    // give 2 and 3.
    for (int32_t end = ubrk_following(breaks, 0); end != UBRK_DONE; end = ubrk_next(breaks))
        ends.push_back(end);
    return ends;
}

char32_t letterOf(QStringView character)
{
    // Surrogate pairs are joined first. U+0600 before "1" is a prepended mark, so "1" is returned;
    // if every code is such a mark, the first is.
    const QList<uint> codes = character.toUcs4();
    const auto letter = std::ranges::find_if(codes, [](uint code) {
        return u_getIntPropertyValue(static_cast<UChar32>(code), UCHAR_GRAPHEME_CLUSTER_BREAK) != U_GCB_PREPEND;
    });
    return letter != codes.end() ? *letter : (codes.isEmpty() ? 0 : codes.front());
}

} // namespace telvoran
