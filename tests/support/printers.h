#pragma once
#include <QString>
#include <QVariant>
#include <ostream>

// Failures name the texts and values rather than their bytes.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QVariant &v, std::ostream *os)
{
    *os << v.toString().toStdString();
}
