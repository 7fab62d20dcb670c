#pragma once

// The windows' geometry is written in layout units: a twip, 1/1440 of an
// inch, so fifteen to a pixel on a screen of 96 dots per inch. Sizes and
// places keep the numbers the windows were laid out with; this is the one
// place where they become pixels, and pixels (a control's place read back)
// become layout units again.
constexpr int UnitsPerPixel = 15;

// Pixels for a length in layout units, rounded to the nearest pixel (halves
// away from zero).
constexpr int px(int units)
{
    return (units * 2 + (units >= 0 ? UnitsPerPixel : -UnitsPerPixel)) / (2 * UnitsPerPixel);
}

// Layout units for a length in pixels.
constexpr int layoutUnits(int pixels)
{
    return pixels * UnitsPerPixel;
}
