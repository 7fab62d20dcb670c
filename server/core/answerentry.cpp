#include "server/core/answerentry.h"

#include <QChar>

std::optional<int> answerForKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::KeypadModifier)
        return std::nullopt;
    if (key >= Qt::Key_1 && key <= Qt::Key_5)
        return key - Qt::Key_1 + 1;
    if (key >= Qt::Key_A && key <= Qt::Key_E)
        return key - Qt::Key_A + 1;
    // On the Russian layout the keys A..E carry these letters; Qt reports a
    // letter key outside Latin by its capital letter's code.
    static const char16_t russian[] = {u'Ф', u'И', u'С', u'В', u'У'};
    for (int i = 0; i < 5; ++i)
        if (key == russian[i] || key == QChar(russian[i]).toLower().unicode())
            return i + 1;
    return std::nullopt;
}
