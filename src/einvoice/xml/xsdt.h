#pragma once

#include "platform/values/decimal.h"

#include <QByteArray>
#include <QStringList>
#include <QVarLengthArray>

#include <algorithm>
#include <list>
#include <variant>
#include <vector>

struct _xmlNode; // NOLINT(bugprone-reserved-identifier): libxml2's element

// What all structured XML types have in common. The types themselves are in types.h.

namespace telvoran {

class xsdt;
class SdtItems;

/// One member of an object, as the catalogue describes it.
struct SdtRow {
    enum class Form {
        Element,   ///< left out when empty
        Required,  ///< a number that is written also when it is 0
        Wrapped,   ///< a collection inside an element of its own
        Attribute, ///< `version`
        ReadOnly,  ///< `signature`, which the signing step adds to the written text
    };

    /// The member's element or attribute; for a collection its wrapper or, without one, its items.
    QLatin1String element;
    std::variant<QString*, Decimal*, xsdt*, SdtItems*, QStringList*> member;
    Form form = Form::Element;
};

/// The members of an object, in the schema's order. Objects are walked member by member at every write and
/// every judgement of emptiness, so a list of the usual length is kept where it is made, not on the heap.
using SdtRows = QVarLengthArray<SdtRow, 24>;

/// How reading a document ended.
enum class XmlRead { Done, NoFile, Malformed };

/// The base of the structured XML types: one writer and one reader, driven by the catalogue's rows.
class xsdt {
public:
    virtual ~xsdt() = default;

    /// The element that this object is written as. Its owner names it, so no assignment changes it. A name is
    /// always a literal, of the catalogue or of the code that renames an element, so it is kept as a view of one.
    QLatin1String _xmlname;

    /// The namespace, written only when this object is the root of a document.
    [[nodiscard]] virtual QLatin1String _xmlnspace() const = 0;
    /// The members, in the schema's order.
    [[nodiscard]] virtual SdtRows rows() = 0;

    /// Empties every member.
    void Clear();
    /// Whether every member is blank, 0 or without items.
    [[nodiscard]] bool esNulo() const;

    /// A whole document with this object as its root. Every element is in its canonical form.
    [[nodiscard]] QString toXml() const;
    /// This object's element alone, without declaration and namespace.
    [[nodiscard]] QString toString() const;
    /// The same at the end of a text.
    void appendTo(QString& xml, const QString& moreAttributes = {}) const;
    /// The same, but nothing when `esNulo` would say that every member is empty; whether it was written.
    bool appendUnlessEmpty(QString& xml) const;

    /// Reads a file into this object, whatever its root is called. Prefixes and unknown elements are
    /// ignored, and nothing outside the file is loaded. A file that does not parse, or has far more
    /// markup than any message, is malformed and changes nothing.
    [[nodiscard]] XmlRead FromXml(const QString& path);
    /// The same for a file's content.
    [[nodiscard]] XmlRead fromBytes(const QByteArray& bytes);
    /// Reads the children of one element. Characters beyond Latin-1 are dropped, and a number of more
    /// than 18 whole digits is capped, so that it always fits 64 bits.
    void FromNode(const _xmlNode& element);

protected:
    explicit xsdt(QLatin1String xmlname) : _xmlname(xmlname) {}
    xsdt(const xsdt&) = default;
    xsdt& operator=(const xsdt& /*other*/) { return *this; }

    /// `target` is of this object's type.
    void copyMembersTo(xsdt& target) const;

private:
    /// For walks that only look.
    [[nodiscard]] SdtRows viewRows() const;
    /// Whether every one of these members is blank, 0 or without items.
    [[nodiscard]] static bool areEmpty(const SdtRows& members);
    /// Writes the element of these members, this object's own.
    void appendElement(QString& xml, const SdtRows& members, const QString& moreAttributes) const;
};

/// The operations whose type is the object's own.
template <typename Self, typename Base = xsdt>
class SdtType : public Base {
public:
    /// Copies the members. Items are added to those that the target holds.
    void CopyTo(Self& target) const { this->copyMembersTo(target); }
    /// A new object that holds a copy of this one.
    [[nodiscard]] Self clone() const
    {
        Self copy;
        CopyTo(copy);
        return copy;
    }
    /// A new, empty object.
    [[nodiscard]] static Self New() { return {}; }

protected:
    explicit SdtType(QLatin1String xmlname) : Base(xmlname) {}
};

/// A collection, for code that serves items of any type.
class SdtItems {
public:
    virtual ~SdtItems() = default;

    /// The element name given to every item that is added: a literal, as an object's own.
    QLatin1String _xmlname;

    /// The slots in use. One that was freed below the last still counts.
    [[nodiscard]] int count() const { return static_cast<int>(m_taken.size()); }
    [[nodiscard]] bool esNulo() const { return m_taken.empty(); }
    /// The items' elements, one after the other.
    [[nodiscard]] QString toString() const;
    /// The same at the end of a text.
    void appendTo(QString& xml) const;

    [[nodiscard]] virtual std::vector<const xsdt*> items() const = 0;
    virtual xsdt& addEmpty() = 0;
    virtual void clear() = 0;
    /// Adds free slots until there are that many.
    void raiseCountTo(int slotCount) { m_taken.resize(std::max(count(), slotCount)); }

protected:
    explicit SdtItems(QLatin1String xmlname) : _xmlname(xmlname) {}
    SdtItems(const SdtItems&) = default;
    SdtItems(SdtItems&&) = default;

    /// The place among the items of the one in that slot, or -1 for a free slot.
    [[nodiscard]] int placeOf(int slot) const;

    std::vector<bool> m_taken;
};

/// A repeated element. Iterating visits its items; a reference to one stays valid as others are added.
template <typename T>
class sdtCollection final : public SdtItems {
public:
    explicit sdtCollection(QLatin1String xmlname) : SdtItems(xmlname) {}
    sdtCollection(const sdtCollection&) = default;
    sdtCollection(sdtCollection&&) noexcept = default;

    /// The items take this collection's element name.
    sdtCollection& operator=(sdtCollection other)
    {
        m_items = std::move(other.m_items);
        m_taken = std::move(other.m_taken);
        if (_xmlname != other._xmlname) {
            for (T& item : m_items)
                item._xmlname = _xmlname;
        }
        return *this;
    }

    /// Appends an item, by default an empty one, and returns it under this collection's element name. An item is
    /// moved in once: a CFE holds every kind of CFE, and moving one costs as much as filling it.
    T& add(T&& item = {})
    {
        m_taken.push_back(true);
        T& added = m_items.emplace_back(std::move(item));
        added._xmlname = _xmlname;
        return added;
    }
    T& add(const T& item) { return add(T(item)); }

    /// Frees a slot, counted from 1; 0 means the last.
    void remove(int slot = 0)
    {
        slot = slot == 0 ? count() : slot;
        if (const int place = placeOf(slot); place >= 0) {
            m_items.erase(std::next(m_items.begin(), place));
            m_taken[slot - 1] = false;
        }
        if (slot == count() && !esNulo())
            m_taken.pop_back();
    }

    /// The item in a slot, counted from 1; null for a free slot.
    [[nodiscard]] const T* Item(int slot) const
    {
        const int place = placeOf(slot);
        return place < 0 ? nullptr : &*std::next(m_items.begin(), place);
    }

    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }
    [[nodiscard]] auto begin() const { return m_items.begin(); }
    [[nodiscard]] auto end() const { return m_items.end(); }

    [[nodiscard]] std::vector<const xsdt*> items() const override
    {
        std::vector<const xsdt*> all;
        for (const T& item : m_items)
            all.push_back(&item);
        return all;
    }

    xsdt& addEmpty() override { return add(); }

    void clear() override
    {
        m_items.clear();
        m_taken.clear();
    }

private:
    std::list<T> m_items;
};

} // namespace telvoran
