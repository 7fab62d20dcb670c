#include "server/exam/examsetupwindow.h"

#include "server/core/questionkeys.h"
#include "server/exam/checkquestionfolder.h"
#include "server/ui/helpbutton.h"
#include "server/mainwindow.h"
#include "server/core/servercontext.h"
#include "platform/core/binaryfile.h"
#include "platform/core/fixedrecord.h"
#include "platform/core/recordset.h"
#include "platform/core/vb.h"
#include "platform/core/workfolder.h"
#include "platform/gui/flexgrid.h"
#include "platform/gui/hintline.h"
#include "platform/gui/messageservice.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kWarning = QStringLiteral("Предупреждение");

QString exchangeFile(const char *stem, int slot)
{
    return WorkFolder::path(QString::fromLatin1(stem) + QString::number(slot) + QStringLiteral(".tst"));
}

bool fitsInt16(qint64 v)
{
    return v >= 0 && v <= 32767;
}

} // namespace

ExamSetupWindow::ExamSetupWindow(ServerContext &module, MainWindow *mainWindow, QWidget *parent)
    : VbForm(parent)
    , m(module)
    , m_main(mainWindow)
{
    setObjectName(QStringLiteral("ExamSetupWindow"));
    setWindowTitle(QStringLiteral("Настройка экзамена"));
    setClientSizeTwips(11940, 7935);

    auto label = [this](QLabel *&l, const char *name, const QString &text, int x, int y, int w, int h = 255) {
        l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        placeTwips(l, x, y, w, h);
    };
    auto button = [this](QPushButton *&b, const char *name, const QString &text, int x, int y, int w) {
        b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        placeTwips(b, x, y, w, 375);
    };
    auto box = [this](QLineEdit *&t, const char *name, QLabel *caption, int x, int y, int w) {
        t = new QLineEdit(this);
        t->setObjectName(QString::fromLatin1(name));
        t->setReadOnly(true);
        t->setAccessibleName(caption->text());
        placeTwips(t, x, y, w, 315);
    };
    auto grid = [this](FlexGrid *&g, const char *name, int x, int y, int w, int h) {
        g = new FlexGrid(this);
        g->setObjectName(QString::fromLatin1(name));
        placeTwips(g, x, y, w, h);
    };

    label(Label4, "Label4", QStringLiteral("Выберите экзамен из списка:"), 120, 120, 6000);
    grid(spisgr, "spisgr", 120, 360, 11700, 2535);
    grid(spisk, "spisk", 120, 360, 11700, 2535);
    spisk->hide();
    spisgr->setAccessibleName(Label4->text());
    spisk->setAccessibleName(QStringLiteral("Группы"));

    label(Label6, "Label6", QStringLiteral("Группа:"), 120, 3060, 700);
    label(Label7, "Label7", QString(), 840, 3060, 2400);
    Label7->setStyleSheet(QStringLiteral("font-weight: bold;"));
    button(Command3, "Command3", QStringLiteral("Выбрать..."), 3300, 3000, 1335);
    button(Command1, "Command1", QStringLiteral("См. экзамены..."), 5760, 3000, 1935);
    button(Command6, "Command6", QStringLiteral("См. дисциплины..."), 7800, 3000, 1935);
    button(Command7, "Command7", QStringLiteral("См. сессии..."), 9840, 3000, 1980);

    label(Label9, "Label9", QStringLiteral("Экзамен:"), 120, 3540, 1200);
    label(Label10, "Label10", QStringLiteral("Дисциплина:"), 120, 3900, 1200);
    label(Label11, "Label11", QStringLiteral("Папка:"), 120, 4260, 1200);
    label(Label5, "Label5", QStringLiteral("Сессия:"), 120, 4620, 1200);
    label(Label2, "Label2", QStringLiteral("Количество файлов-вопросов:"), 6960, 3540, 3480);
    label(Label1, "Label1", QStringLiteral("Количество вопросов в тесте:"), 6960, 3900, 3480);
    label(Label3, "Label3", QStringLiteral("Общее время тестирования (мин):"), 6960, 4260, 3480);
    box(Text1, "Text1", Label9, 1380, 3500, 5400);
    box(Text2, "Text2", Label10, 1380, 3860, 5400);
    box(Text3, "Text3", Label11, 1380, 4220, 5400);
    box(Text7, "Text7", Label5, 1380, 4580, 5400);
    box(Text4, "Text4", Label2, 10500, 3500, 1320);
    box(Text5, "Text5", Label1, 10500, 3860, 1320);
    box(Text6, "Text6", Label3, 10500, 4220, 1320);

    button(Command5, "Command5", QStringLiteral("Добавить экзамен"), 120, 5040, 2200);
    button(Command4, "Command4", QStringLiteral("Отменить экзамен"), 2400, 5040, 2200);
    button(Command2, "Command2", QStringLiteral("Справка"), 10320, 5040, 1500);

    label(Label8, "Label8", QStringLiteral("Сейчас проводятся следующие экзамены:"), 120, 5520, 6000);
    grid(spisg, "spisg", 120, 5760, 1695, 1455);
    grid(spise, "spise", 1800, 5760, 10020, 1455);
    spisg->setAccessibleName(QStringLiteral("Группа"));
    spise->setAccessibleName(Label8->text());
    for (FlexGrid *g : {spisg, spise}) {
        g->setCols(g == spise ? 4 : 1);
        g->setRows(6);
        g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        g->fitRowsToHeight();
    }
    spisg->setFocusPolicy(Qt::NoFocus);
    spisg->setSelectionMode(QAbstractItemView::NoSelection);

    hintLabel = makeHintLabel(this, 120, 7320, 11700, 555, Qt::AlignCenter);

    hints = new HintLine(
        hintLabel, this, HintLine::EveryMove, [this] { return m.hintsOn(); },
        QStringLiteral("Для запуска экзамена достаточно выбрать группу и экзамен и затем нажать кнопку [Добавить "
                       "экзамен]. Всего можно создать 5 экзаменов - именно этот список будут видеть студенты перед "
                       "тестированием. Закройте окно после настройки"));
    hints->addControl(Command3, QStringLiteral("Нажмите, чтобы отобразить список групп"));
    hints->addControl(Command5, QStringLiteral("Выберите группу и экзамен, а затем нажмите эту кнопку, чтобы добавить "
                                               "экзамен в список проводимых"));
    hints->addControl(Command4,
                      QStringLiteral("Выберите в списке экзамен и нажмите, чтобы отменить его и удалить из списка"));
    hints->addControl(Command1, QStringLiteral("Нажмите, чтобы открыть окно со списком экзаменов"));
    hints->addControl(Command6, QStringLiteral("Нажмите, чтобы открыть окно со списком дисциплин"));
    hints->addControl(Command7, QStringLiteral("Нажмите, чтобы открыть окно со списком сессий"));
    hints->addControl(spisgr,
                      QStringLiteral("Выберите в списке экзамен, который потом будет добавлен в список проводимых"));
    hints->addControl(spise, QStringLiteral("Выберите в списке экзамен, чтобы удалить его, затем нажмите кнопку "
                                            "[Отменить экзамен]"));
    hints->addControl(spisk, QString());

    DataTemp = new RecordSet(m.db, this);
    DataTemp->setRecordSource(
        {QStringLiteral("SELECT ekzameny.id, ekzameny.ekzamen, disciplines.disciplina, disciplines.papka, "
                        "disciplines.obkolvop, ekzameny.kolvop, ekzameny.timetest, sessions.session\r\n"
                        "FROM sessions INNER JOIN (disciplines INNER JOIN ekzameny ON disciplines.id = "
                        "ekzameny.disciplina) ON sessions.id = ekzameny.session"),
         {}});
    Data2 = new RecordSet(m.db, this);
    Data2->setRecordSource(SqlSource::table(QStringLiteral("groups")));
    Data3 = new RecordSet(m.db, this);
    Data3->setRecordSource(SqlSource::table(QStringLiteral("students")));
    Data1 = new RecordSet(m.db, this);
    Data1->setRecordSource(SqlSource::table(QStringLiteral("ekzameny")));
    spisgr->bind(DataTemp);
    spisk->bind(Data2);

    // The exams, disciplines and sessions windows are not part of the program yet.
    for (QPushButton *b : {Command1, Command6, Command7})
        b->setEnabled(false);

    connect(Command3, &QPushButton::clicked, this, [this] {
        Command4->setEnabled(false);
        Command5->setEnabled(false);
        spisgr->hide();
        spisk->show();
    });
    connect(spisk, &FlexGrid::click, this, &ExamSetupWindow::chooseGroup);
    connect(spisk, &FlexGrid::dblClick, this, &ExamSetupWindow::chooseGroup);
    connect(spisgr, &FlexGrid::click, this, &ExamSetupWindow::catalogueClicked);
    connect(spisgr, &FlexGrid::dblClick, this, &ExamSetupWindow::catalogueClicked);
    connect(Command5, &QPushButton::clicked, this, &ExamSetupWindow::addExam);
    connect(Command4, &QPushButton::clicked, this, &ExamSetupWindow::cancelExam);
    helpTopic(Command2, QStringLiteral("setupserver.html"));

    if (m_main)
        m_main->hide();
}

void ExamSetupWindow::formActivate()
{
    clearExamDetails();
    refreshCatalogue();
    fillExamGrids();
}

void ExamSetupWindow::clearExamDetails()
{
    Label7->clear();
    for (QLineEdit *t : {Text1, Text2, Text3, Text4, Text5, Text6, Text7})
        t->clear();
}

void ExamSetupWindow::refreshCatalogue()
{
    if (!DataTemp->refresh() || !Data2->refresh())
        msgBox(QStringLiteral("Ошибка обновления данных"), Msg::Critical, QStringLiteral("Ошибка"));
}

void ExamSetupWindow::fillExamGrids()
{
    const int left = FlexGrid::LeftCenter;
    spise->setColumnLayout({{QStringLiteral("Экзамен"), 4080, left},
                            {QStringLiteral("Дисциплина"), 4080, left},
                            {QStringLiteral("К-во вопр."), 1000, left},
                            {QStringLiteral("Время"), 800, left}});
    spisg->setColumnLayout({{QStringLiteral("Группа"), 1680, left}});
    auto number = [](qint16 v) { return v == 0 ? QString() : QString::number(v); };
    for (int i = 0; i < 5; ++i) {
        const ExamSlot &s = m.exams.slot(i);
        const bool open = s.isOpen();
        spisg->setTextMatrix(i + 1, 0, open ? s.groupName : QString());
        spise->setTextMatrix(i + 1, 0, open ? s.examName : QString());
        spise->setTextMatrix(i + 1, 1, open ? s.disciplineName : QString());
        spise->setTextMatrix(i + 1, 2, open ? number(s.questionCount) : QString());
        spise->setTextMatrix(i + 1, 3, open ? number(s.testMinutes) : QString());
    }
    spisgr->setColumnLayout({{QStringLiteral("id"), 0, left},
                             {QStringLiteral("Экзамен"), 3200, left},
                             {QStringLiteral("Дисциплина"), 2900, left},
                             {QStringLiteral("Папка"), 2500, left},
                             {QStringLiteral("Об.к-во"), 680, left},
                             {QStringLiteral("К.воп."), 550, left},
                             {QStringLiteral("Время"), 580, left},
                             {QStringLiteral("Сессия"), 900, left}});
    spisk->setColumnLayout({{QStringLiteral("id"), 0, left}, {QStringLiteral("Группа"), 11100, left}});
}

void ExamSetupWindow::catalogueClicked()
{
    if (spisgr->rows() > 1)
        showExamDetails();
    else
        msgBox(QStringLiteral("Не созданы экзамены!"), Msg::Exclamation, kWarning);
}

void ExamSetupWindow::showExamDetails()
{
    const int r = spisgr->rowSel();
    if (r < 1)
        return;
    QLineEdit *boxes[] = {Text1, Text2, Text3, Text4, Text5, Text6, Text7};
    for (int c = 1; c <= 7; ++c)
        boxes[c - 1]->setText(spisgr->textMatrix(r, c));
}

void ExamSetupWindow::chooseGroup()
{
    const int r = spisk->rowSel();
    if (r < 1 || spisk->rows() < 2)
        return;
    const QString id = spisk->textMatrix(r, 0);
    Label7->setProperty("tag", id);
    Data3->setRecordSource({QStringLiteral("select * from students where gruppa=?"), {id.toLongLong()}});
    if (!Data3->refresh() || Data3->recordCount() == 0) {
        msgBox(QStringLiteral("В группе нет студентов, введите информацию по студентам"), Msg::Exclamation, kWarning);
        Data3->setRecordSource(SqlSource::table(QStringLiteral("students")));
        Data3->refresh();
        return;
    }
    Label7->setText(spisk->textMatrix(r, 1));
    Command4->setEnabled(true);
    Command5->setEnabled(true);
    spisgr->show();
    spisk->hide();
}

void ExamSetupWindow::addExam()
{
    if (m.exams.openCount() >= ExamSession::SlotCount) {
        msgBox(QStringLiteral("Уже создано 5 экзаменов! Отмените один или несколько экзаменов, чтобы добавить новый."),
               Msg::Exclamation, kWarning);
        return;
    }
    if (Label7->text().isEmpty()) {
        msgBox(QStringLiteral("Необходимо выбрать группу!"), Msg::Exclamation, kWarning);
        return;
    }
    if (spisgr->rows() <= 1) {
        msgBox(QStringLiteral("База данных пустая!"), Msg::Exclamation, kWarning);
        return;
    }
    if (spisgr->colSel() < 1) {
        msgBox(QStringLiteral("Необходимо выбрать экзамен!"), Msg::Exclamation, kWarning);
        return;
    }
    const int row = spisgr->rowSel();
    if (vb::val(spisgr->textMatrix(row, 4)) < vb::val(spisgr->textMatrix(row, 5))) {
        msgBox(QStringLiteral("Количество вопросов в тесте превышает общее кол-во вопросов!\r\n"
                              "Перейдите в настройки экзамена и измените настройки."),
               Msg::Exclamation, kWarning);
        return;
    }

    const int slot = m.exams.freeSlot();

    const qint64 fileCount = vb::roundHalfEven(vb::val(Text4->text()));
    switch (checkQuestionFolder(m, Text3->text(), static_cast<int>(qBound<qint64>(qint64(0), fileCount, qint64(500))))) {
    case QuestionMissing:
    case KeyNotSet:
        return;
    case KeyFileMissing:
        m.msgText = QStringLiteral("Отсутствует файл с ключами Quest.tst\r\n"
                                   "Проверьте наличие этого файла в папке с вопросами\r\n"
                                   "по дисциплине или неверно указан путь к папке.");
        msgBox(m.msgText, Msg::Exclamation, kWarning);
        return;
    case KeyFileDamaged:
        m.msgText = QStringLiteral("Поврежден файл с ключами.\r\nПовторите ввод ответов и проверьте их правильность.");
        msgBox(m.msgText, Msg::Exclamation, kWarning);
        return;
    default:
        break;
    }

    Data1->setRecordSource({QStringLiteral("select * from ekzameny where id=?"), {spisgr->textMatrix(row, 0).toLongLong()}});
    if (!Data1->refresh() || Data1->recordCount() == 0) {
        msgBox(QStringLiteral("Не могу найти id записи выбранного экзамена"), Msg::Exclamation,
               QStringLiteral("Ошибка программы"));
        Data1->setRecordSource(SqlSource::table(QStringLiteral("ekzameny")));
        Data1->refresh();
        return;
    }

    // The slot is built aside and counted only once all its files are
    // written: a terminal never sees an exam whose files are not there.
    ExamSlot s;
    s.createdDate = vb::toDateSerial(QDate::fromString(Data1->value(0, QStringLiteral("datecreate")).toString(), Qt::ISODate));
    s.disciplineName = fixedText(Text2->text(), 100);
    s.examName = fixedText(Text1->text(), 200);
    s.groupName = fixedText(Label7->text(), 15);
    const qint64 disciplineId = Data1->value(0, QStringLiteral("disciplina")).toLongLong();
    const qint64 examId = Data1->value(0, QStringLiteral("id")).toLongLong();
    const qint64 groupId = Label7->property("tag").toString().toLongLong();
    const qint64 sessionId = Data1->value(0, QStringLiteral("session")).toLongLong();
    const qint64 questions = Data1->value(0, QStringLiteral("kolvop")).toLongLong();
    const qint64 minutes = Data1->value(0, QStringLiteral("timetest")).toLongLong();
    s.folder = fixedText(Text3->text(), 255);
    s.sessionName = fixedText(Text7->text(), 50);
    Data1->setRecordSource(SqlSource::table(QStringLiteral("ekzameny")));
    Data1->refresh();

    const QString spisFile = exchangeFile("spis", slot);
    const QString infoFile = exchangeFile("info", slot);
    auto fail = [&] {
        QFile::remove(spisFile);
        QFile::remove(infoFile);
        msgBox(QStringLiteral("Ошибка чтения/записи файла"), Msg::Critical, QStringLiteral("Ошибка"));
    };
    // Ids and counts travel as 16-bit numbers; a value that does not fit
    // would reach the terminals wrapped.
    if (!fitsInt16(disciplineId) || !fitsInt16(groupId) || groupId < 1 || !fitsInt16(sessionId)
        || examId < 1 || examId > 0x7FFFFFFF || questions < 1 || questions > 50 || !fitsInt16(minutes)
        || fileCount < 1 || fileCount > 500 || questions > fileCount) {
        fail();
        return;
    }
    s.disciplineId = static_cast<qint16>(disciplineId);
    s.examId = static_cast<qint32>(examId);
    s.groupId = static_cast<qint16>(groupId);
    s.sessionId = static_cast<qint16>(sessionId);
    s.questionCount = static_cast<qint16>(questions);
    s.fileCount = static_cast<qint16>(fileCount);
    s.testMinutes = static_cast<qint16>(minutes);

    const QString folder = s.folder.trimmed();
    const auto keys = KeyFile::read(folder);
    if (!keys) {
        fail();
        return;
    }
    s.maskedKeys = keys->maskedKeys;
    s.keyMask = keys->keyMask;
    for (int q = 1; q <= s.fileCount; ++q) {
        const QFileInfo doc(WorkFolder::path(folder + QLatin1Char('/') + QString::number(q) + QStringLiteral(".doc")));
        if (!doc.isFile()) {
            fail();
            return;
        }
        // The classroom computers refuse a list that holds a larger document,
        // and with it every exam of the list.
        if (doc.size() > ExamSlot::MaxDocumentSize) {
            msgBox(QStringLiteral("Файл с вопросом N ") + vb::str(q)
                       + QStringLiteral(" больше 8 МБ: компьютеры класса не примут такой экзамен.\r\n"
                                        "Уменьшите файл и повторите добавление экзамена."),
                   Msg::Exclamation, kWarning);
            return;
        }
        s.fileSizes[q] = static_cast<qint32>(doc.size());
    }
    m.workPath = WorkFolder::root() + QLatin1Char('/');

    Data3->setRecordSource({QStringLiteral("select * from students where gruppa=?"), {groupId}});
    const bool studentsRead = Data3->refresh();
    QByteArray list;
    for (int r = 0; studentsRead && r < Data3->recordCount(); ++r) {
        StudentEntry e;
        e.studentId = static_cast<qint32>(Data3->value(r, QStringLiteral("id")).toLongLong());
        e.studentName = Data3->value(r, QStringLiteral("fio")).toString();
        e.recordBookNo = Data3->value(r, QStringLiteral("shifr")).toString();
        e.status = static_cast<qint16>(Data3->value(r, QStringLiteral("primech")).toInt());
        list += e.encode();
    }
    const int studentCount = studentsRead ? Data3->recordCount() : 0;
    Data3->setRecordSource(SqlSource::table(QStringLiteral("students")));
    Data3->refresh();
    if (studentCount == 0) {
        fail();
        return;
    }
    // The classroom computers list at most 51 students of an exam and refuse
    // a longer list, and with it every exam of the list.
    if (studentCount > ExamSlot::MaxStudents) {
        msgBox(QStringLiteral("В группе ") + QString::number(studentCount)
                   + QStringLiteral(" студентов, а в списке экзамена на компьютерах класса помещается не больше 51.\r\n"
                                    "Разделите группу и повторите добавление экзамена."),
               Msg::Exclamation, kWarning);
        return;
    }
    s.studentCount = static_cast<qint16>(studentCount);

    GradeScale scale;
    scale.gradeCriteria = m.settings.gradeCriteria;
    scale.showAnswerResult = m.settings.showAnswerResult;
    if (!binfile::writeAfresh(spisFile, list) || !binfile::writeAfresh(infoFile, s.encode())
        || !binfile::writeAfresh(WorkFolder::path(QStringLiteral("sinf.tst")), scale.encode())) {
        fail();
        return;
    }

    m.exams.open(slot, s);
    fillExamGrids();
    clearExamDetails();
}

void ExamSetupWindow::cancelExam()
{
    const int row = spise->row();
    if (row < 1 || row > 5)
        return;
    if (m.exams.openCount() == 1 && m_main && m_main->tcpServer && m_main->tcpServer->someoneTesting()) {
        msgBox(QStringLiteral("Это единственный экзамен в списке проводимых.\r\n"
                              "В данный момент один или несколько студентов не завершили тестирование.\r\n"
                              "Удаление этого экзамена из списка приведет к тому, что результаты не будут "
                              "переданы на сервер."),
               Msg::Exclamation, kWarning);
        return;
    }
    const int slot = row - 1;
    m.exams.cancel(slot);
    for (const QString &f : {exchangeFile("info", slot), exchangeFile("spis", slot)})
        if (WorkFolder::existsExactly(f))
            QFile::remove(f);
    fillExamGrids();
}

bool ExamSetupWindow::queryUnload()
{
    m.exams.startIfAnyOpen();
    if (m_main)
        m_main->showModeless();
    return true;
}
