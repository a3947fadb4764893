/*
 * Splits a text into tokens at separators and control characters, and reads filters such as
 * "1,3-5" with the same means. StringTokenizer moves one position through its text: hasMoreTokens
 * skips to the next token, and nextToken reads it and keeps its text and number until the next
 * call. xtoken and zovRange::parse run on it, and isElement then compares values with the bounds
 * that parse kept.
 */
#include "library/tokenizer.h"

#include "platform/values/text.h"

#include <algorithm>

namespace telvoran {

StringTokenizer::StringTokenizer(QString text, QString separators)
    : m_text(std::move(text)), m_separators(std::move(separators))
{}

bool StringTokenizer::isAtSeparator() const
{
    return m_at < m_text.size() && m_separators.contains(m_text[m_at]);
}

bool StringTokenizer::hasMoreTokens()
{
    // Runs of separators are skipped together, so an empty field yields no token. A second call in
    // a row moves nothing.
    while (m_at < m_text.size() && (m_text[m_at] <= u' ' || (isAtSeparator() && !m_returnsSeparators)))
        ++m_at;
    return m_at < m_text.size();
}

TokenKind StringTokenizer::nextToken()
{
    m_token.clear();
    m_number = 0;
    if (!hasMoreTokens())
        return TokenKind::None;
    if (isAtSeparator()) {
        m_token = m_text[m_at++];
        return TokenKind::Text;
    }
    while (m_at < m_text.size() && !isAtSeparator() && (m_text[m_at] >= u' ' || m_text[m_at].isNull()))
        m_token += m_text[m_at++];
    return classify();
}

TokenKind StringTokenizer::classify()
{
    if (m_parsesNumbers) {
        const auto end = std::ranges::find_if(std::as_const(m_token), [](QChar c) { return c < u'0' || c > u'9'; });
        // Read before the quotes go, since the view points into the token. "12ab" has the number
        // 12 and is still a text.
        m_number = leadingNumber(QStringView(m_token.cbegin(), end));
        if (end == m_token.cend())
            return TokenKind::Number;
    }
    const QChar first = m_token.front();
    if (m_token.size() >= 2 && first == m_token.back() && (first == u'"' || first == u'\''))
        m_token = m_token.mid(1, m_token.size() - 2);
    return TokenKind::Text;
}

QString xtoken(const QString& text, const QString& separators, int n)
{
    StringTokenizer tokens(text, separators);
    for (int taken = 0; taken < n; ++taken) {
        if (tokens.nextToken() == TokenKind::None)
            break;
    }
    return tokens.sToken();
}

// m_isValid is declared last, so the ranges already exist when its initializer calls parse to fill
// them.
zovRange::zovRange(const QString& code, TypeLetter type, const QString& text)
    : m_type(type), m_holdsAll(isBlank(code)), m_isValid(m_holdsAll || parse(text))
{}

bool zovRange::parse(const QString& text)
{
    StringTokenizer tokens(text, ",-");
    tokens.returnSeparators();
    const auto nextBound = [&]() -> std::optional<AnyValue> {
        if (tokens.nextToken() == TokenKind::None || tokens.sToken() == u"," || tokens.sToken() == u"-")
            return std::nullopt;
        return xcast(tokens.sToken(), m_type);
    };

    while (tokens.hasMoreTokens()) {
        const auto lower = nextBound();
        auto upper = lower;
        TokenKind after = tokens.nextToken();
        if (tokens.sToken() == u"-") {
            upper = nextBound();
            after = tokens.nextToken();
        }
        // A trailing comma passes, but a missing bound does not: "3-" and ",1" are refused.
        if (!lower || !upper || (after != TokenKind::None && tokens.sToken() != u","))
            return false;
        m_ranges.emplace_back(*lower, *upper);
    }
    return true;
}

bool zovRange::isElement(const AnyValue& value) const
{
    if (xtype(value) != m_type || !m_isValid)
        return false;
    // A single bound is a range onto itself, so the text "AB" also takes in "ABC".
    return m_holdsAll || std::ranges::any_of(m_ranges, [&value](const auto& range) {
               return compareValues(value, range.first) >= 0
                      && (compareValues(value, range.second) <= 0 || matchesByPrefix(value, range.second));
           });
}

} // namespace telvoran
