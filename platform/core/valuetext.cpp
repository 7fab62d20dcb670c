/*
 * Free functions that turn dates, typed texts and numbers into the forms records and windows use.
 * toDayCount and fromDayCount share one epoch, so a count read back gives the same day.
 * numberOrZero builds on leadingNumber, and randomByte on randomFraction, which draws from Qt's
 * global generator.
 */
#include "platform/core/valuetext.h"

#include <QRandomGenerator>
#include <cmath>

namespace valuetext {

namespace {
const QDate kEpoch(1899, 12, 30);
}

double toDayCount(const QDate &d)
{
    return static_cast<double>(kEpoch.daysTo(d));
}

QDate fromDayCount(double days)
{
    // Non-finite counts, or counts beyond three million days either way, give an invalid date.
    // Because of floor, -0.5 becomes -1, which is 29 December 1899.
    if (!std::isfinite(days) || std::fabs(days) > 3.0e6)
        return {};
    return kEpoch.addDays(static_cast<qint64>(std::floor(days)));
}

QString formatMonthFirst(const QDate &d)
{
    return d.toString(QStringLiteral("MM-dd-yyyy"));
}

QString formatTime(const QTime &t)
{
    return t.toString(QStringLiteral("HH:mm:ss"));
}

QString isoDate(const QDate &d)
{
    return d.toString(Qt::ISODate);
}

std::optional<double> leadingNumber(const QString &text)
{
    QString digits;
    bool seenPoint = false;
    bool seenDigit = false;
    for (QChar c : text) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            continue;
        // A sign counts only before anything else is kept: "- 5" gives -5, but "5-" stops at 5.
        if ((c == QLatin1Char('-') || c == QLatin1Char('+')) && digits.isEmpty()) {
            digits.append(c);
            continue;
        }
        // A second point ends the number, so "1.2.3" reads as 1.2.
        if (c == QLatin1Char('.') && !seenPoint) {
            seenPoint = true;
            digits.append(c);
            continue;
        }
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            seenDigit = true;
            digits.append(c);
            continue;
        }
        break;
    }
    // A lone sign or point such as "-" or "." holds no digit and gives nothing.
    if (!seenDigit)
        return std::nullopt;
    bool ok = false;
    const double v = digits.toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

double numberOrZero(const QString &text)
{
    return leadingNumber(text).value_or(0.0);
}

QString trimBlanks(const QString &text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text[b] == QLatin1Char(' '))
        ++b;
    while (e > b && text[e - 1] == QLatin1Char(' '))
        --e;
    return text.mid(b, e - b);
}

qint64 roundHalfEven(double v)
{
    return static_cast<qint64>(std::nearbyint(v)); // default rounding mode: to nearest, ties to even
}

std::optional<qint16> toInt16(double v)
{
    if (!std::isfinite(v))
        return std::nullopt;
    const double r = std::nearbyint(v);
    // The range is checked after rounding: 32767.4 fits, but 32767.5 rounds to 32768 and is
    // refused.
    if (r < -32768.0 || r > 32767.0)
        return std::nullopt;
    return static_cast<qint16>(r);
}

QString signPadded(qint64 v)
{
    return v < 0 ? QString::number(v) : QLatin1Char(' ') + QString::number(v);
}

QString countOf(qint64 n, const QString &one, const QString &twoToFour, const QString &many)
{
    // Negative counts use their absolute value. Tens of 1 always take the many form: 12 gives
    // many, 21 gives one, 34 gives twoToFour.
    const qint64 units = (n < 0 ? -n : n) % 10;
    const qint64 tens = (n < 0 ? -n : n) % 100 / 10;
    const QString &noun = tens == 1 ? many : units == 1 ? one : units >= 2 && units <= 4 ? twoToFour : many;
    return QString::number(n) + QLatin1Char(' ') + noun;
}

double randomFraction()
{
    return QRandomGenerator::global()->generateDouble();
}

quint8 randomByte()
{
    // generateDouble stays below 1, so the product stays below 256 and the floor lies in 0..255.
    return static_cast<quint8>(std::floor(randomFraction() * 256.0));
}

} // namespace valuetext
