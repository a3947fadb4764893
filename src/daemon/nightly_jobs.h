#pragma once

#include "platform/context.h"

// Four jobs have their places in the night's timetable and no rules to work by. They would refund,
// invoice, delete and annul, which is nothing to guess at: they change nothing.

namespace telvoran {

/// The refund of a day's VAT.
inline void pdeviva(Context&, Date) {}

/// The invoicing of a day's fees for the administrative agency.
inline void pgegastos3(Context&, Date) {}

/// The purge of old envelopes.
inline void pdepurasobres(Context&) {}

/// The annulment of pre-sales that were not picked up.
inline void pmenos4(Context&) {}

} // namespace telvoran
