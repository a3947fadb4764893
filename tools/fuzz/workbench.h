#pragma once

#include "einvoice/store/efactur_store.h"
#include "fuzz/target.h"
#include "sandbox/company.h"
#include "support/fixture.h"

namespace telvoran::fuzz {

/// Throws `Violation` unless it holds.
void require(bool holds, const QString& otherwise);

/// The invented company in a temporary folder, at a moment that stands still.
class Workbench {
public:
    Workbench();

    /// Empties the EFACTUR tree, and forgets what the operator was shown.
    void clear();
    /// Nobody is there to answer a box, and nothing may appear outside the tree.
    void requireUndisturbed() const;
    /// The contents of the files in a folder.
    static std::vector<QByteArray> contentsOf(const StoreFolder& folder, const QString& mask = "*");

    /// Envelopes from one firm to another, with CFEs of every class. Issues a day's sales for them.
    std::vector<QByteArray> sampleEnvelopes();
    /// A supplier's mail with its signed invoice.
    QByteArray sampleMail();

    void setCompany(const ColumnValues& values);

    WorkingFolder folder;
    sandbox::Company company{folder.path()};
    SteppedClock clock;
    ScriptedOperator op{clock};
    Settings settings = Settings::load();
    Context ctx{company.db(), clock, op, company.context().host, settings};
    const EfacturStore store = efacturStore(ctx);

private:
    [[nodiscard]] QStringList namesOutsideTheTree() const;
    void settle();

    QStringList m_namesOutside;
};

} // namespace telvoran::fuzz
