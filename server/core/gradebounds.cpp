#include "server/core/gradebounds.h"

#include "platform/core/vb.h"

#include <QRegularExpression>

namespace {

// A decimal number with "." as its point, blanks around it allowed. A comma
// or letters make the text something else, never a shorter number.
std::optional<double> numberIn(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+(\\.\\d*)?|\\.\\d+)\\s*$"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    return vb::val(text);
}

} // namespace

GradeBoundsReading readGradeBounds(const GradeBoundTexts &texts)
{
    GradeBoundsReading r;
    std::array<double, 8> typed{};
    for (int i = 0; i < 8; ++i) {
        const auto number = numberIn(texts[i]);
        const auto bound = number ? vb::toInt16(*number) : std::nullopt;
        if (!bound) {
            r.refused = i;
            return r;
        }
        typed[i] = *number;
        r.bounds[i] = *bound;
    }
    r.coinciding = typed[3] == typed[0] || typed[5] == typed[2] || typed[7] == typed[4];
    return r;
}
