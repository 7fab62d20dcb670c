#pragma once

struct SqlSource;

// The exams of the catalogue as the result windows list them to choose from:
// id, exam, discipline, session and the date the exam was made.
SqlSource examsWithDisciplineAndSession();

// The exams as the exam set-up lists them to open: id, ekzamen, disciplina,
// papka, obkolvop, kolvop, timetest, session.
SqlSource examsToOpen();
