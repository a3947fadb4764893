/*
 * Builds a selection panel from a list of column descriptions, each of which gives both a filter
 * field and a list column under one shared mask. The modifiers return changed copies and leave the
 * original as it was, so they can be chained on a temporary.
 */
#include "panels/plain_master.h"

namespace telvoran {

MasterColumn::MasterColumn(QString filter, QString heading, const ColumnInfo& column)
    : m_filter(std::move(filter)), m_heading(std::move(heading)), m_column(column), m_mask(Mask::of(column))
{
    if (column.type == ColumnType::Text)
        m_mask = m_mask.capitals();
}

MasterColumn MasterColumn::asStored() const
{
    MasterColumn copy = *this;
    // Starts again from the column's own mask, so a digitsOnly() earlier in the chain is lost.
    copy.m_mask = Mask::of(m_column);
    return copy;
}

MasterColumn MasterColumn::digitsOnly() const
{
    MasterColumn copy = *this;
    copy.m_mask = m_mask.digitsOnly();
    return copy;
}

MasterColumn MasterColumn::help(int topic) const
{
    MasterColumn copy = *this;
    copy.m_helpTopic = topic;
    return copy;
}

PanelField MasterColumn::filter() const
{
    const PanelField field = m_column.type == ColumnType::Text ? PanelField::prefix(m_filter, m_column)
                                                               : PanelField::startValue(m_filter, m_column);
    return field.shownAs(m_mask);
}

PanelColumn MasterColumn::shown() const
{
    return PanelColumn(m_heading, m_column, m_mask).help(m_helpTopic);
}

PanelDefinition plainMaster(FormHeading heading, const std::vector<MasterColumn>& columns, AddDefinition add,
                            PanelTips tips)
{
    PanelDefinition panel{.heading = std::move(heading), .add = std::move(add), .tips = tips};
    for (const MasterColumn& column : columns) {
        panel.fields.push_back(column.filter());
        panel.list.columns.push_back(column.shown());
    }
    // Needs at least one column, since front() on an empty vector is undefined.
    panel.list.order = {panel.list.columns.front().reads.front()};
    return panel;
}

} // namespace telvoran
