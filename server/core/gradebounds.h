#pragma once
#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

// The eight grading bounds as the examiner types them, in the order of
// ServerSettings::gradeCriteria: grade 5 from, 5 to, 4 from, 4 to, 3 from,
// 3 to, 2 from, 2 to.
using GradeBoundTexts = std::array<QString, 8>;

// What the typed bounds come to.
struct GradeBoundsReading
{
    // The bounds to store: each box's leading number ("72,5" is 72),
    // rounded to a whole number (halves to the
    // even neighbour); only meaningful when nothing was refused.
    std::array<qint16, 8> bounds{};
    // The first bound that begins with no number or does not fit the
    // settings file's 16-bit field; -1 when all eight are good. Nothing may be stored
    // then: a bound that cannot be read would silently become 0 or wrap.
    int refused = -1;
    // Two bounds that must differ are equal (grade 4 to and grade 5 from,
    // grade 3 to and grade 4 from, grade 2 to and grade 3 from), compared as
    // typed, before rounding. The examiner is warned; the bounds still hold.
    bool coinciding = false;

    bool usable() const { return refused < 0; }
};

GradeBoundsReading readGradeBounds(const GradeBoundTexts &texts);
