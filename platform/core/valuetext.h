#pragma once
#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

// Values as the system's records and windows expect them: dates as day
// counts, month-first dates, the number a typed text starts with, rounding
// of halves to the even neighbour, whole numbers with a blank where a minus
// sign would stand, and random numbers.
namespace valuetext {

// Days since 30 December 1899 (1 January 2001 is 36892.0); the time part is 0.
double toDayCount(const QDate &d);
// The calendar day of a day count; fractions (a time of day) are dropped.
QDate fromDayCount(double days);

// "mm-dd-yyyy", month first.
QString formatMonthFirst(const QDate &d);
// "hh:mm:ss", 24-hour clock.
QString formatTime(const QTime &t);
// The ISO form the database stores dates in ("yyyy-mm-dd"), so they compare as dates.
QString isoDate(const QDate &d);

// The leading number of a text: blanks anywhere are skipped, "." is the
// decimal point, anything else ends the number; nothing when the text holds
// no digit before whatever ends the number.
std::optional<double> leadingNumber(const QString &text);
// The same number, 0 when there is none (a typed 0 and no number at all are
// then alike).
double numberOrZero(const QString &text);

// Leading and trailing blanks removed (blanks only, not tabs or line ends).
QString trimBlanks(const QString &text);

// Rounds halves to the even neighbour; nothing when the result leaves the
// 16-bit range.
std::optional<qint16> toInt16(double v);
qint64 roundHalfEven(double v);

// A non-negative number gets one leading blank, a negative one its sign, so
// that numbers written one under another keep their digits in line.
QString signPadded(qint64 v);

// A count and its noun in the form the count asks for in Russian: the form
// for one ("1 байт", "21 байт"), for two to four ("2 байта", "34 байта")
// and for the rest ("5 байт", "12 байт").
QString countOf(qint64 n, const QString &one, const QString &twoToFour, const QString &many);

// A uniform random number in [0, 1); the generator is seeded once per run.
double randomFraction();
// A whole random number 0..255, as used for the settings file's fillers.
quint8 randomByte();

} // namespace valuetext
