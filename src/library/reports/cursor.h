#pragma once

#include "library/arrays.h"

#include <functional>

namespace telvoran {

struct CursorField {
    QString name;
    TypeLetter type = TypeLetter::Text;
    int width = 0;
    int decimals = 0;
};

/// A field name made of any text: capitals, digits and "_", and "X" before it unless it begins with a letter.
QString xvalatt(const QString& text);

/// The work cursor: a table in memory with a current record. Field names ignore case. A field that
/// is not there, or a value of another type than its field's, throws std::invalid_argument.
class Cursor {
public:
    using Record = std::vector<AnyValue>;
    /// Reads a field of one record by its name.
    using Fields = std::function<AnyValue(const QString& name)>;
    /// A value worked out from a record.
    using Expression = std::function<AnyValue(const Fields& field)>;

    /// A name that is there already gets a number: PRECIO, PRECIO_2.
    explicit Cursor(const std::vector<CursorField>& fields = {});

    [[nodiscard]] const std::vector<CursorField>& fields() const { return m_fields; }
    /// In the current order.
    [[nodiscard]] std::vector<Record> records() const;
    /// In the order in which they were appended.
    [[nodiscard]] const std::vector<Record>& storedRecords() const { return m_records; }
    [[nodiscard]] std::optional<std::size_t> placeOf(const QString& field) const;
    /// The fields of a comma-separated list, in its order; all of them for an empty list.
    [[nodiscard]] Cursor projected(const QString& fieldList) const;
    /// The records that meet a condition.
    [[nodiscard]] Cursor where(const std::function<bool(const Fields& field)>& condition) const;

    /// Adds a field, blank in every record.
    void addField(CursorField field);
    /// Appends a record, which becomes the current one. Fields beyond the values given are blank.
    void xappe(const Record& values = {});
    /// Appends every row of an array's storage; an element that was never set leaves its field blank.
    void xAppendFrom(const Array& array);
    /// Stores a value in the current record, cut or rounded to its field.
    void xreplace(const QString& field, const AnyValue& value);
    /// Adds a number, or appends a text, to a field of the current record.
    void xaddrepl(const QString& field, const AnyValue& value);
    /// A field of the current record; blank at the end.
    [[nodiscard]] AnyValue xvalue(const QString& field) const;

    /// Orders the records, those to come too, and goes to the first.
    void xindexon(Expression key, SortOrder direction = SortOrder::Ascending);
    void xindexon(const QString& field, SortOrder direction = SortOrder::Ascending);
    /// Goes to the first record whose key is, or begins with, the value; to the end when there is none.
    bool xseek(const AnyValue& value);
    void xgoTop();
    void xskip();
    [[nodiscard]] bool xeof() const { return !m_current; }

    /// The first field whose name contains the pattern, or the empty text.
    [[nodiscard]] QString findAtt(const QString& pattern) const;
    /// Whether there is a field of that name and type.
    [[nodiscard]] bool assertAtt(const QString& field, TypeLetter type) const;

private:
    [[nodiscard]] std::size_t requirePlace(const QString& field) const;
    [[nodiscard]] Fields fieldsOf(const Record& record) const;
    const std::vector<std::size_t>& order() const;

    std::vector<CursorField> m_fields;
    std::vector<Record> m_records;
    std::optional<std::size_t> m_current;
    Expression m_key;
    SortOrder m_direction = SortOrder::Ascending;
    /// Worked out when it is next needed; empty after a change.
    mutable std::vector<std::size_t> m_order;
};

/// A value as listings and text files show it: no padding, all the field's decimals, dd/mm/yyyy.
QString plainText(const AnyValue& value, const CursorField& field);

/// The characters that `plainText` can need for a field.
int plainWidth(const CursorField& field);

/// Whether every number can be written in its field's width without losing a digit.
bool numbersFitTheirFields(const Cursor& cursor);

} // namespace telvoran
