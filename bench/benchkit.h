#pragma once
// What the measuring programs share: their command line and their median.

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace bench {

// A measurement that could not be made, and why.
struct NotMeasured : std::runtime_error
{
    explicit NotMeasured(const QString &why)
        : std::runtime_error(why.toStdString())
    {
    }
};

// "--short" asks for one quick pass that only shows the work can be done, as
// the tests run it; the other arguments are the program's own, in order.
struct Options
{
    bool quick = false;
    QStringList args;

    // Argument i as a count of rounds: `full` when it is absent, one in a
    // short run.
    int rounds(qsizetype i, int full) const
    {
        if (i < args.size())
            return std::max(1, args[i].toInt());
        return quick ? 1 : full;
    }
};

// Read once the application exists, so that Qt's own arguments are gone.
inline Options options()
{
    Options o;
    const QStringList all = QCoreApplication::arguments();
    for (qsizetype i = 1; i < all.size(); ++i) {
        if (all[i] == QLatin1String("--short"))
            o.quick = true;
        else
            o.args << all[i];
    }
    return o;
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// How a figure stands against its goal, as every benchmark prints it.
inline const char *verdict(bool holds)
{
    return holds ? "holds" : "DOES NOT HOLD";
}

} // namespace bench
