#pragma once

#include "tables/documents.h"

namespace telvoran {

struct Context;

/// A kind with a lower code is not electronic.
inline constexpr int lowestCfeType = 100;

inline constexpr QStringView noAnswerText = u"No hubo respuesta de DGI";

/// Asks the authority for the state of a document's CFE by its number, and tells it in lines whose
/// first two characters are a code. A CFE reported rejected counts as accepted when any envelope
/// that carried it says so. Empty when there is nothing to tell. Writes nothing.
QString pconsultacfe(Context& ctx, const DocumentKey& key);

enum class CfeVerdict { Accepted, Rejected, NotReceived, NoAnswer, Undecided };

/// What such a text comes to.
CfeVerdict verdictOf(const QString& stateText);

/// Shows in the status message that a document's state is being asked.
void showStateQuery(Context& ctx, const DocumentKey& key);

} // namespace telvoran
