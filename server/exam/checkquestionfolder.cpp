#include "server/exam/checkquestionfolder.h"

#include "server/core/questionkeys.h"
#include "server/core/servercontext.h"
#include "platform/core/vb.h"
#include "platform/core/workfolder.h"
#include "platform/gui/messageservice.h"

int checkQuestionFolder(ServerContext &m, const QString &folder, int n)
{
    const QString dir = folder.trimmed();
    n = qBound(0, n, QuestionKeys::Questions);
    const auto base = WorkFolder::inside(dir);
    for (int i = 1; i <= n; ++i) {
        m.workPath = WorkFolder::path(dir + QLatin1Char('/') + QString::number(i) + QStringLiteral(".doc"));
        // A folder that would lead outside the work folder holds no question.
        if (!base || !WorkFolder::existsExactly(m.workPath)) {
            m.msgText = QStringLiteral("Отсутствует вопрос N ") + vb::str(i)
                        + QStringLiteral("\r\nПроверьте наличие всех файлов с вопросами и повторите добавление экзамена.");
            msgBox(m.msgText, Msg::Exclamation, QStringLiteral("Предупреждение"));
            return QuestionMissing;
        }
    }
    m.workPath = WorkFolder::path(dir + QStringLiteral("/quest.tst"));
    if (!KeyFile::exists(dir))
        return KeyFileMissing;

    // A key file cut short is as damaged as one whose key is below its mask.
    const auto keys = KeyFile::read(dir);
    if (!keys)
        return KeyFileDamaged;
    m.keyAnswers = keys->maskedKeys;
    m.keyMask = keys->keyMask;
    for (int i = 1; i <= n; ++i) {
        if (m.keyAnswers[i] < m.keyMask[i])
            return KeyFileDamaged;
        const int key = m.keyAnswers[i] - m.keyMask[i];
        // No answer button gives a key above 5: such a question could never
        // be answered right.
        if (key > 5)
            return KeyFileDamaged;
        m.keyAnswers[i] = static_cast<quint8>(key);
        if (key == 0) {
            m.msgText = QStringLiteral("Не указан вариант правильного ответа на вопрос № ") + vb::str(i)
                        + QStringLiteral("\r\nВведите ответ на этот вопрос и проверьте другие.");
            msgBox(m.msgText, Msg::Exclamation, QStringLiteral("Предупреждение"));
            return KeyNotSet;
        }
    }
    return FolderUsable;
}
