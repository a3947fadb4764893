/*
 * Clears, judges and copies an object by walking the rows that its type lists. Visiting a row's
 * pointer picks the overload for that kind of member, and nested objects start the same walk
 * again. Copying pairs the rows of both objects by index.
 */
#include "einvoice/xml/xsdt.h"

#include "platform/values/text.h"

namespace telvoran {

namespace {

void clearMember(QString* text)
{
    text->clear();
}
void clearMember(Decimal* number)
{
    *number = 0;
}
void clearMember(xsdt* nested)
{
    nested->Clear();
}
void clearMember(SdtItems* items)
{
    items->clear();
}
void clearMember(QStringList* texts)
{
    texts->clear();
}

bool isEmptyMember(const QString* text)
{
    return isBlank(*text);
}
bool isEmptyMember(const Decimal* number)
{
    return number->isZero();
}
bool isEmptyMember(const xsdt* nested)
{
    return nested->esNulo();
}
bool isEmptyMember(const SdtItems* items)
{
    return items->esNulo();
}
bool isEmptyMember(const QStringList* texts)
{
    return texts->isEmpty();
}

} // namespace

SdtRows xsdt::viewRows() const
{
    return const_cast<xsdt*>(this)->rows(); // NOLINT(cppcoreguidelines-pro-type-const-cast)
}

void xsdt::Clear()
{
    for (const SdtRow& row : rows())
        std::visit([](auto* member) { clearMember(member); }, row.member);
}

bool xsdt::esNulo() const
{
    return areEmpty(viewRows());
}

// Attributes count too: a filled `version` alone makes an object non-empty, while a required
// number at 0 does not.
bool xsdt::areEmpty(const SdtRows& members)
{
    return std::ranges::all_of(members, [](const SdtRow& row) {
        return std::visit([](const auto* member) { return isEmptyMember(member); }, row.member);
    });
}

void xsdt::copyMembersTo(xsdt& target) const
{
    const auto sourceRows = viewRows();
    const auto targetRows = target.rows();
    for (qsizetype index = 0; index < sourceRows.size(); ++index) {
        const auto copy = [&]<typename Member>(Member* from) {
            Member& to = *std::get<Member*>(targetRows[index].member);
            if constexpr (std::is_same_v<Member, xsdt>) {
                from->copyMembersTo(to);
            } else if constexpr (std::is_same_v<Member, SdtItems>) {
                for (const xsdt* item : from->items())
                    item->copyMembersTo(to.addEmpty());
                // Gaps are not copied in place: slots used, free, used reach an empty target as
                // used, used, and this adds a free third.
                to.raiseCountTo(from->count());
            } else {
                to = *from;
            }
        };
        std::visit(copy, sourceRows[index].member);
    }
}

int SdtItems::placeOf(int slot) const
{
    if (slot < 1 || slot > count() || !m_taken[slot - 1])
        return -1;
    // Free slots hold no item: with slots used, free, used, slot 3 has one used slot before it, so
    // its place is 1.
    return static_cast<int>(std::count(m_taken.begin(), m_taken.begin() + slot - 1, true));
}

} // namespace telvoran
