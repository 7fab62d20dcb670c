#pragma once
#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

// Helpers that give values the meaning the system's records and windows
// expect of them (dates as day counts, month-first dates, Val, banker's
// rounding, Str$ with its sign blank, Rnd).
namespace vb {

// Days since 30 December 1899 (1 January 2001 is 36892.0); the time part is 0.
double toDateSerial(const QDate &d);
// The calendar day of a day count; fractions (a time of day) are dropped.
QDate fromDateSerial(double serial);

// "mm-dd-yyyy", month first.
QString formatMonthFirst(const QDate &d);
// "hh:mm:ss", 24-hour clock.
QString formatTime(const QTime &t);
// The ISO form the database stores dates in ("yyyy-mm-dd"), so they compare as dates.
QString isoDate(const QDate &d);

// The leading number of a text: blanks anywhere are skipped, "." is the
// decimal point, anything else ends the number; 0 when there is none.
double val(const QString &text);
// The same number, or nothing when the text holds no digit before whatever
// ends the number: the 0 of Val without one cannot be told from a typed 0.
std::optional<double> leadingNumber(const QString &text);

// Trim: leading and trailing blanks removed (blanks only, not tabs or line ends).
QString trim(const QString &text);

// Rounds halves to the even neighbour; nothing when the result leaves the
// 16-bit range.
std::optional<qint16> toInt16(double v);
qint64 roundHalfEven(double v);

// Str$: a non-negative number gets one leading blank, a negative one its sign.
QString str(qint64 v);

// A uniform random number in [0, 1); the generator is seeded once per run.
double rnd();
// A whole random number 0..255, as used for the settings file's fillers.
quint8 randomByte();

} // namespace vb
