#pragma once
#include "platform/office/wordbuild.h"

// What the builds of the question-folder documents tell the examiner when
// they end.
namespace QuestionDocuments {

// The table of a folder's answer keys.
inline const WordBuild::Texts KeyTable {
    .failureMessage = QStringLiteral("Не могу создать файл с ключами к вопросам"),
    .completionText = QStringLiteral("Создание ключей завершено!"),
    .completionTitle = QStringLiteral("Ключи"),
};

// The exam tickets of the matrix generator.
inline const WordBuild::Texts Tickets {
    .failureMessage = QStringLiteral("Ошибка создания ведомости"),
    .completionText = QStringLiteral("Создание билетов закончено!"),
    .completionTitle = QStringLiteral("Генератор матриц"),
};

// A new, empty question document: no box.
inline const WordBuild::Texts EmptyQuestion {};

} // namespace QuestionDocuments
