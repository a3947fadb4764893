#pragma once

#include "platform/db/table.h"
#include "platform/values/value.h"

#include <optional>
#include <vector>

namespace telvoran {

/// One entry of a drop-down list.
struct Choice {
    Value value;
    QString label;
};

/// How a value is shown and typed, in a field or in a grid cell.
class Mask {
public:
    enum class Kind { Text, Memo, Number, Date, DateTime, List, Check };

    /// One of the ERP's pictures: "999,999", "9999.999", "999999999 999 999", "XXXX", "99/99/99",
    /// "99/99/9999" or "99/99/99 99:99". Any other throws std::invalid_argument.
    Mask(const char* picture);

    /// In the column's picture; without one, as wide as the column is declared.
    static Mask of(const ColumnInfo& column);
    static Mask text(int width);
    /// Text of several lines.
    static Mask memo(int limit);
    static Mask list(std::vector<Choice> choices);
    /// A check box, and the two values that it stands for.
    static Mask check(Value ticked, Value unticked);

    /// Letters are shown, and typed, as capitals.
    [[nodiscard]] Mask capitals() const;
    /// A number that admits no minus sign. Where one is admitted, it takes the place of a digit.
    [[nodiscard]] Mask digitsOnly() const;
    /// A number that is shown as nothing while it is 0, except in a field that is being typed in.
    [[nodiscard]] Mask blankAtZero() const;

    [[nodiscard]] Kind kind() const { return m_kind; }
    /// The characters of the widest value, separators included; for a memo, its limit.
    [[nodiscard]] int width() const { return m_width; }
    [[nodiscard]] int decimals() const { return m_decimals; }
    /// Of a check box, the ticked value and then the other.
    [[nodiscard]] const std::vector<Choice>& choices() const { return m_choices; }
    /// The place of a value among the choices.
    [[nodiscard]] std::optional<int> choiceOf(const Value& value) const;

    /// What an untouched field holds: empty text, zero or the empty date; a check box is unticked.
    [[nodiscard]] Value blank() const;

    /// The value as shown, without padding. One that is wider than the mask is shown whole; one
    /// that is not among a list's choices, and the empty date, are shown as nothing.
    [[nodiscard]] QString format(const Value& value) const;
    /// The value as a field that has the focus shows it: a 0 that is otherwise shown as nothing is shown.
    [[nodiscard]] QString formatForTyping(const Value& value) const;

    /// What a field that showed `before` holds after a keystroke or a paste would leave it with that text:
    /// capitals made, a number's separators dropped, a date's put in. Nothing when the edit is refused. A text
    /// that the field would refuse, as one stored by another program, stays editable: a deletion is always
    /// taken, and so is an edit that brings in no code that the field refuses and no more places than it had.
    [[nodiscard]] std::optional<QString> typed(const QString& text, const QString& before = {}) const;
    /// Why `typed` refuses a text that does not fit a text field, for the operator, with the place of the
    /// code that it cannot hold; empty otherwise.
    [[nodiscard]] QString whyRefused(const QString& text, const QString& before = {}) const;

    /// The value of a typed or shown text (of a list, a label or a value); texts come without
    /// padding. Nothing when `typed` refuses it, and for a day that does not exist or a year of
    /// one or three digits. `before` is what the field showed, as for `typed`.
    [[nodiscard]] std::optional<Value> parse(const QString& text, const QString& before = {}) const;

private:
    Mask(Kind kind, int width) : m_kind(kind), m_width(width) {}

    static Mask fromPicture(const QString& picture);
    [[nodiscard]] QString formatNumber(const Decimal& number) const;
    [[nodiscard]] std::optional<QString> typedNumber(QString text) const;
    [[nodiscard]] std::optional<QString> typedDate(const QString& text) const;
    [[nodiscard]] std::optional<Value> parseDate(const QString& text) const;

    Kind m_kind;
    int m_width;
    int m_decimals = 0;
    QString m_picture; ///< of a date; of a number, the part before the point
    bool m_capitals = false;
    bool m_signed = true;
    bool m_blankAtZero = false;
    std::vector<Choice> m_choices;
};

} // namespace telvoran
