#pragma once
#include <QString>
#include <array>

// The nine characters that names may not hold, in the order they are searched.
inline constexpr std::array<char16_t, 9> badNameChars = {92, 47, 63, 58, 60, 62, 124, 34, 42};

// True when the text holds none of the nine forbidden characters.
bool isValidName(const QString &text);
// The same test with the backslash allowed, for question-folder paths.
bool isValidPath(const QString &text);

// True when a question folder's stored path, relative to the work folder,
// leads to a folder inside it: it starts with no separator and holds no drive
// and no folder name made of dots only ("." or "..").
bool staysInWorkFolder(const QString &relative);

// The forbidden characters as a warning lists them after its prefix:
// slash, backslash, question mark, colon, less-than, greater-than, vertical
// bar, double quote, asterisk (the backslash left out for paths).
QString forbiddenNameChars();
QString forbiddenPathChars();
