#pragma once

#include "forms/panel/panel_definition.h"

// The panels of the plain masters: a code and its texts, each with a field that narrows the list.

namespace telvoran {

/// A column of a plain master: the caption of the field that narrows the list by it, and its heading
/// in the list. A text is typed and shown in capitals.
class MasterColumn {
public:
    MasterColumn(QString filter, QString heading, const ColumnInfo& column);

    /// Shown and typed as stored, small letters included.
    [[nodiscard]] MasterColumn asStored() const;
    /// Its number admits no minus sign.
    [[nodiscard]] MasterColumn digitsOnly() const;
    /// Its cells' own topic for F1.
    [[nodiscard]] MasterColumn help(int topic) const;

    /// Lists the rows from the number typed on, or those whose text begins with what is typed.
    [[nodiscard]] PanelField filter() const;
    [[nodiscard]] PanelColumn shown() const;

private:
    QString m_filter;
    QString m_heading;
    ColumnInfo m_column;
    Mask m_mask;
    int m_helpTopic = 0;
};

/// Lists a master in the order of its first column, its key, with a field for each column in the same
/// order. Confirming hands the key back.
PanelDefinition plainMaster(FormHeading heading, const std::vector<MasterColumn>& columns, AddDefinition add,
                            PanelTips tips = {});

} // namespace telvoran
