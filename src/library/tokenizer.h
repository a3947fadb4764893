#pragma once

#include "library/any_value.h"

#include <vector>

namespace telvoran {

enum class TokenKind { None = -1, Text = 1, Number = 2 };

/// Splits a text at separators and control characters. A token loses its leading blanks and a pair
/// of quotes around it; quotes do not protect a separator.
class StringTokenizer {
public:
    explicit StringTokenizer(QString text, QString separators = QStringLiteral("\t"));

    /// From now on a token of digits alone is a number.
    void parseNumbers() { m_parsesNumbers = true; }
    /// From now on each separator is a token of its own.
    void returnSeparators() { m_returnsSeparators = true; }

    bool hasMoreTokens();
    TokenKind nextToken();

    /// The last token.
    [[nodiscard]] const QString& sToken() const { return m_token; }
    /// With `parseNumbers`, the value of its leading digits.
    [[nodiscard]] const Decimal& nToken() const { return m_number; }

private:
    [[nodiscard]] bool isAtSeparator() const;
    TokenKind classify();

    QString m_text;
    QString m_separators;
    qsizetype m_at = 0;
    bool m_parsesNumbers = false;
    bool m_returnsSeparators = false;
    QString m_token;
    Decimal m_number;
};

/// The n-th token of a text, or the empty text.
QString xtoken(const QString& text, const QString& separators, int n);

/// A set of numbers or of texts, written as "1,3-5".
class zovRange {
public:
    /// Without a code there is no filter: the text is not read, and every value of the type belongs.
    zovRange(const QString& code, TypeLetter type, const QString& text);

    [[nodiscard]] bool isValid() const { return m_isValid; }
    /// A text that begins with an upper bound is not above it.
    [[nodiscard]] bool isElement(const AnyValue& value) const;

private:
    bool parse(const QString& text);

    TypeLetter m_type;
    std::vector<std::pair<AnyValue, AnyValue>> m_ranges;
    bool m_holdsAll;
    bool m_isValid;
};

// The same operations under the names by which the ERP's procedures call them.

// clang-format off
inline StringTokenizer tokenizer(const QString& text, const QString& separators = QStringLiteral("\t"))
    { return StringTokenizer(text, separators); }
inline bool hasMoreTokens(StringTokenizer& tokens) { return tokens.hasMoreTokens(); }
inline TokenKind nextToken(StringTokenizer& tokens) { return tokens.nextToken(); }
inline QString sToken(const StringTokenizer& tokens) { return tokens.sToken(); }
inline Decimal nToken(const StringTokenizer& tokens) { return tokens.nToken(); }
inline zovRange parseRange(const QString& code, TypeLetter type, const QString& text) { return {code, type, text}; }
inline bool rangeValid(const zovRange& range) { return range.isValid(); }
inline bool rangeElement(const zovRange& range, const AnyValue& value) { return range.isElement(value); }
// clang-format on

} // namespace telvoran
