/*
 * Checks a question folder for an exam of n questions and, when it is usable, returns its keys
 * along with the outcome. The checks run in a fixed order: question documents, then the key file's
 * presence, then each key of questions 1..n. The first failure returns at once through failed(),
 * which keeps whatever key arrays were already copied into the result.
 */
#include "server/core/questionfolder.h"

#include "platform/core/valuetext.h"
#include "platform/core/workfolder.h"

namespace {

QuestionFolderCheck failed(QuestionFolderCheck check, QuestionFolderCheck::Outcome outcome, const QString &message)
{
    check.outcome = outcome;
    check.message = message;
    return check;
}

} // namespace

QuestionFolderCheck checkQuestionFolder(const QString &folder, int n)
{
    QuestionFolderCheck check;
    const QString dir = folder.trimmed();
    // Clamped to 0..500, so a negative n checks no document or key, and an n above the pool checks
    // 500.
    n = qBound(0, n, QuestionKeys::Questions);
    // Worked out once: a folder leading outside the work folder fails at question 1 as a missing
    // question, or, with n of 0, at the key file test.
    const bool insideWorkFolder = WorkFolder::inside(dir).has_value();
    for (int q = 1; q <= n; ++q) {
        const QString document = WorkFolder::path(dir + QLatin1Char('/') + QString::number(q) + QStringLiteral(".doc"));
        if (!insideWorkFolder || !WorkFolder::existsExactly(document))
            return failed(check, QuestionFolderCheck::QuestionMissing,
                          QStringLiteral("Отсутствует вопрос N ") + valuetext::signPadded(q)
                              + QStringLiteral("\r\nПроверьте наличие всех файлов с вопросами и повторите добавление "
                                               "экзамена."));
    }
    if (!KeyFile::exists(dir))
        return failed(check, QuestionFolderCheck::KeyFileMissing,
                      QStringLiteral("Отсутствует файл с ключами Quest.tst\r\n"
                                     "Проверьте наличие этого файла в папке с вопросами\r\n"
                                     "по дисциплине или неверно указан путь к папке."));

    const QString damaged =
        QStringLiteral("Поврежден файл с ключами.\r\nПовторите ввод ответов и проверьте их правильность.");
    // A key file cut short is as damaged as one whose key is below its mask.
    const auto keys = KeyFile::read(dir);
    if (!keys)
        return failed(check, QuestionFolderCheck::KeyFileDamaged, damaged);
    check.maskedKeys = keys->maskedKeys;
    check.keyMask = keys->keyMask;
    for (int q = 1; q <= n; ++q) {
        // Same rule as QuestionKeys::plain, but only for questions 1..n: masked 130 with mask 127
        // gives key 3, while masked 120 with mask 127 is damaged.
        if (check.maskedKeys[q] < check.keyMask[q])
            return failed(check, QuestionFolderCheck::KeyFileDamaged, damaged);
        const int key = check.maskedKeys[q] - check.keyMask[q];
        // No answer button gives a key above 5: such a question could never
        // be answered right.
        if (key > 5)
            return failed(check, QuestionFolderCheck::KeyFileDamaged, damaged);
        // Stored before the zero test, so plainKeys holds every key checked up to the one that
        // ends the check.
        check.plainKeys[q] = static_cast<quint8>(key);
        if (key == 0)
            return failed(check, QuestionFolderCheck::KeyNotSet,
                          QStringLiteral("Не указан вариант правильного ответа на вопрос № ") + valuetext::signPadded(q)
                              + QStringLiteral("\r\nВведите ответ на этот вопрос и проверьте другие."));
    }
    return check;
}
