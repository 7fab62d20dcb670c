/*
 * Builds and parses fixed-layout binary records: integers and doubles are little-endian, booleans
 * are 16-bit -1 or 0, and texts are Windows-1251 padded with spaces to a fixed width. RecordWriter
 * appends fields in call order and returns itself for chaining. RecordReader walks the same order
 * with a cursor. A read past the end clears the ok flag, moves the cursor to the end and yields
 * zero or blank values, so every later read fails too.
 */
#include "platform/core/fixedrecord.h"

#include "platform/core/cp1251.h"

#include <QtEndian>
#include <cstring>

RecordWriter::RecordWriter(qsizetype reserve)
{
    m_data.reserve(reserve);
}

RecordWriter &RecordWriter::i16(qint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    m_data.append(b, 2);
    return *this;
}

RecordWriter &RecordWriter::i32(qint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    m_data.append(b, 4);
    return *this;
}

RecordWriter &RecordWriter::u8(quint8 v)
{
    m_data.append(static_cast<char>(v));
    return *this;
}

RecordWriter &RecordWriter::f64(double v)
{
    quint64 bits;
    // The double's bits are copied into an integer so they can be stored in little-endian byte
    // order.
    std::memcpy(&bits, &v, sizeof bits);
    char b[8];
    qToLittleEndian(bits, b);
    m_data.append(b, 8);
    return *this;
}

RecordWriter &RecordWriter::boolean(bool v)
{
    return i16(v ? -1 : 0);
}

RecordWriter &RecordWriter::text(const QString &v, int width)
{
    QByteArray raw = cp1251::encode(v);
    // Truncation counts encoded bytes. For example, 12 bytes at width 10 keep the first 10, while
    // 7 bytes get 3 spaces.
    if (raw.size() > width)
        raw.truncate(width);
    m_data.append(raw);
    m_data.append(width - raw.size(), ' ');
    return *this;
}

RecordWriter &RecordWriter::bytes(QByteArrayView v)
{
    m_data.append(v.data(), v.size());
    return *this;
}

RecordReader::RecordReader(QByteArrayView data)
    : m_data(data)
{
}

QByteArrayView RecordReader::take(qsizetype n)
{
    // A negative count is refused as well as one running past the end.
    if (n < 0 || m_pos + n > m_data.size()) {
        m_ok = false;
        m_pos = m_data.size();
        return {};
    }
    QByteArrayView v = m_data.sliced(m_pos, n);
    m_pos += n;
    return v;
}

qint16 RecordReader::i16()
{
    const QByteArrayView v = take(2);
    return v.size() == 2 ? qFromLittleEndian<qint16>(v.data()) : 0;
}

qint32 RecordReader::i32()
{
    const QByteArrayView v = take(4);
    return v.size() == 4 ? qFromLittleEndian<qint32>(v.data()) : 0;
}

quint8 RecordReader::u8()
{
    const QByteArrayView v = take(1);
    return v.size() == 1 ? static_cast<quint8>(v[0]) : 0;
}

double RecordReader::f64()
{
    const QByteArrayView v = take(8);
    if (v.size() != 8)
        return 0.0;
    const quint64 bits = qFromLittleEndian<quint64>(v.data());
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

bool RecordReader::boolean()
{
    return i16() != 0;
}

QString RecordReader::text(int width)
{
    const QByteArrayView v = take(width);
    // A failed read gives a field of width spaces, like a blank one.
    return v.size() == width ? cp1251::decode(v) : QString(width, QLatin1Char(' '));
}

QByteArray RecordReader::bytes(qsizetype n)
{
    const QByteArrayView v = take(n);
    // A failed read gives n zero bytes, so callers always receive the size they asked for.
    return v.size() == n ? v.toByteArray() : QByteArray(n, '\0');
}

QString fixedText(const QString &v, int width)
{
    // The width counts characters, not encoded bytes. For example, "abc" at width 5 becomes "abc"
    // followed by two spaces.
    if (v.size() >= width)
        return v.left(width);
    return v + QString(width - v.size(), QLatin1Char(' '));
}
