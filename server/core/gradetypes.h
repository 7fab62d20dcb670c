#pragma once

// The grade types of `ocenki`: which kind of mark a row holds.
namespace GradeType {
constexpr int Rating = 1;
constexpr int TestResult = 2; // what the exam server stores for a test taken
constexpr int Points = 3;
constexpr int Final = 4;
} // namespace GradeType
