#pragma once
#include <QString>

// Texts and titles that the catalogue windows and their kit share, in the
// system's own words.
namespace CatalogueTexts {

inline QString emptyList() { return QStringLiteral("База данных пустая или не выбрана опция списка!"); }
inline QString updateFailed() { return QStringLiteral("Ошибка обновления данных"); }

inline QString warning() { return QStringLiteral("Предупреждение"); }
inline QString inputError() { return QStringLiteral("Ошибка ввода"); }
inline QString error() { return QStringLiteral("Ошибка"); }
inline QString deleteError() { return QStringLiteral("Ошибка удаления"); }
inline QString deleting() { return QStringLiteral("Удаление"); }
inline QString searchResult() { return QStringLiteral("Результат поиска"); }

} // namespace CatalogueTexts
