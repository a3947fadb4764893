#include "library/locals.h"

#include "library/basics.h"
#include "library/code_pages.h"
#include "library/files.h"
#include "platform/values/text.h"

namespace telvoran {

void Locals::loadLocals(const QString& fileName)
{
    constexpr int longestLine = 254;
    for (const QString& whole : linesOf(fromWindows1252(ReadStringfromFile(fileName)))) {
        for (qsizetype start = 0; start < whole.size(); start += longestLine) {
            const QString line = whole.mid(start, longestLine);
            const QString key = trimBlanks(line.section(u'=', 0, 0));
            if (line.contains(u'=') && isName(key))
                setLocals(key, trimBlanks(line.section(u'=', 1)));
        }
    }
}

void Locals::setLocals(const QString& key, const AnyValue& value)
{
    m_values[key.toUpper()] = xtype(value) == TypeLetter::Text ? AnyValue(textOf(value).toUpper()) : value;
}

AnyValue Locals::getLocals(const QString& key) const
{
    const auto found = m_values.find(key.toUpper());
    return found == m_values.end() ? AnyValue(QString()) : found->second;
}

} // namespace telvoran
