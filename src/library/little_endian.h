#pragma once

#include <QByteArray>
#include <QtEndian>

namespace telvoran {

/// Builds the records of a binary file whose numbers begin with their least significant byte.
class LittleEndian {
public:
    LittleEndian& u8(qint64 number) { return append(static_cast<quint8>(number)); }
    LittleEndian& u16(qint64 number) { return append(static_cast<quint16>(number)); }
    LittleEndian& u32(qint64 number) { return append(static_cast<quint32>(number)); }
    LittleEndian& f64(double number) { return append(number); }
    LittleEndian& zeros(qsizetype count) { return raw(QByteArray(count, '\0')); }

    LittleEndian& raw(const QByteArray& more)
    {
        m_bytes += more;
        return *this;
    }

    /// A type, a length and that many bytes, as in every spreadsheet file of the 1980s and 1990s.
    LittleEndian& record(int type, const LittleEndian& body = {})
    {
        return u16(type).u16(body.size()).raw(body.m_bytes);
    }

    [[nodiscard]] const QByteArray& bytes() const { return m_bytes; }
    [[nodiscard]] qsizetype size() const { return m_bytes.size(); }

private:
    template <typename Number>
    LittleEndian& append(Number number)
    {
        m_bytes.resize(size() + static_cast<qsizetype>(sizeof number));
        qToLittleEndian(number, m_bytes.end() - sizeof number);
        return *this;
    }

    QByteArray m_bytes;
};

} // namespace telvoran
