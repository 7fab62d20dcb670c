#pragma once
#include <QString>
#include <QStringView>
#include <QVector>
#include <optional>

// A search mask as the examiner types it, read as the older database read
// the patterns of its LIKE: "*" any run of characters, "?" any one character,
// "#" one digit, "[...]" one character of a set (ranges such as "[а-я]"),
// "[!...]" one character outside it; "[*]", "[?]", "[#]" and "[[]" stand for
// the character itself, and every other character matches itself. Letter
// case is ignored in every alphabet, Cyrillic included.
class TextMask
{
public:
    // Nothing when the mask is malformed (a "[" without its "]"); the
    // reason, in the system's words, in *error.
    static std::optional<TextMask> compile(const QString &typed, QString *error = nullptr);

    // The whole text matches the whole mask.
    bool matches(QStringView text) const;

private:
    struct Range
    {
        char32_t first, last; // alphabet keys, both inclusive
    };
    struct Step
    {
        enum Kind { Run, One, Digit, Char, Set };
        Kind kind = Char;
        QChar ch{};             // Char: letter case folded
        bool negated = false;   // Set
        QVector<Range> ranges{}; // Set
    };

    bool stepMatches(const Step &s, QChar c) const;

    QVector<Step> m_steps;
};
