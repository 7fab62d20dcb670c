#pragma once
#include "platform/office/wordbuild.h"

// What the builds of the result documents tell the examiner when they end.
namespace ResultDocuments {

// The grade sheet of a group's exam.
inline const WordBuild::Texts GradeSheet {
    .failureMessage = QStringLiteral("Ошибка обращения к базе данных"),
    .completionText = QStringLiteral("Создание ведомости завершено!"),
    .completionTitle = QStringLiteral("Генератор ведомости"),
};

// A built grade sheet sent to the printer: no box, the printout speaks for it.
inline const WordBuild::Texts GradeSheetPrint {};

// The report of a detailed analysis.
inline const WordBuild::Texts AnalysisReport {
    .completionText = QStringLiteral("Создание отчета завершено!"),
    .completionTitle = QStringLiteral("Генератор отчета"),
};

} // namespace ResultDocuments
