#include "server/core/gradebounds.h"

#include "platform/core/valuetext.h"

GradeBoundsReading readGradeBounds(const GradeBoundTexts &texts)
{
    GradeBoundsReading r;
    std::array<double, 8> typed{};
    for (int i = 0; i < 8; ++i) {
        // Each box by its leading number, as the scale was always read:
        // "72,5" is 72 and "7x" is 7. A box without one is refused rather
        // than stored as 0, which would lower a bound without a word.
        const auto number = valuetext::leadingNumber(texts[i]);
        const auto bound = number ? valuetext::toInt16(*number) : std::nullopt;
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
