#pragma once
#include <QByteArray>
#include <QString>

// The byte layout shared by every record of the system: fields one after
// another without gaps, little-endian signed integers, IEEE doubles, and
// Windows-1251 texts of a fixed width padded with blanks (byte 32).

class RecordWriter
{
public:
    explicit RecordWriter(qsizetype reserve = 0);

    RecordWriter &i16(qint16 v);
    RecordWriter &i32(qint32 v);
    RecordWriter &u8(quint8 v);
    RecordWriter &f64(double v);
    // A Boolean is a 16-bit integer: -1 true, 0 false.
    RecordWriter &boolean(bool v);
    // Exactly `width` bytes: the text cut or padded with blanks on the right.
    RecordWriter &text(const QString &v, int width);
    RecordWriter &bytes(QByteArrayView v);

    const QByteArray &data() const { return m_data; }

private:
    QByteArray m_data;
};

// Reads fields in order. Reading past the end yields zeros and blanks and
// leaves ok() false, so a short record can be reported instead of trusted.
class RecordReader
{
public:
    explicit RecordReader(QByteArrayView data);

    qint16 i16();
    qint32 i32();
    quint8 u8();
    double f64();
    bool boolean();
    // The field as stored, padding included.
    QString text(int width);
    QByteArray bytes(qsizetype n);

    bool ok() const { return m_ok; }
    qsizetype position() const { return m_pos; }
    qsizetype remaining() const { return m_data.size() - m_pos; }

private:
    QByteArrayView take(qsizetype n);

    QByteArrayView m_data;
    qsizetype m_pos = 0;
    bool m_ok = true;
};

// Fixed-width assignment of a text: cut to `width` characters or padded with
// blanks, as a field of that width holds it.
QString fixedText(const QString &v, int width);
