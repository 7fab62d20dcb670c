#pragma once
// What the tests of the catalogue windows share: a scratch work folder with
// its database open, the program state over it, the boxes answered, and
// ways to seed and read the tables.
#include "server/core/servercontext.h"
#include "platform/core/database.h"
#include "platform/gui/messageservice.h"
#include "tests/support/printers.h"
#include "tests/support/scratchfolder.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

// A box as a test expects it.
struct ExpectedBox
{
    QString text;
    Msg::Style style;
    QString title;
};

class CatalogueWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        context.db = openScratchDatabase(folder);
        ASSERT_TRUE(context.db.isOpen());
        context.settings.showHints = true;
    }
    void TearDown() override
    {
        closeScratchDatabase(context.db);
    }

    qint64 insert(const QString &table, const Db::Fields &fields)
    {
        QString why;
        const auto id = Db::insert(context.db, table, fields, &why);
        EXPECT_TRUE(id) << why.toStdString();
        return id.value_or(0);
    }
    qint64 group(const QString &name) { return insert(QStringLiteral("groups"), {{QStringLiteral("gruppa"), name}}); }
    qint64 student(const QString &name, const QString &recordBook, qint64 groupId)
    {
        return insert(QStringLiteral("students"), {{QStringLiteral("fio"), name},
                                                   {QStringLiteral("shifr"), recordBook},
                                                   {QStringLiteral("gruppa"), groupId},
                                                   {QStringLiteral("primech"), 0}});
    }
    // The fields of the row with this id; empty when there is none.
    QVariantList row(const QString &table, qint64 id)
    {
        QSqlQuery q(context.db);
        q.prepare(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE id=?"));
        q.addBindValue(id);
        EXPECT_TRUE(q.exec());
        QVariantList out;
        if (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                out << q.value(i);
        return out;
    }
    // One column of a table, sorted.
    QStringList names(const QString &table, const QString &column)
    {
        QSqlQuery q(context.db);
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ") + table));
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        out.sort();
        return out;
    }

    void expectBox(const ExpectedBox &box)
    {
        ASSERT_FALSE(msgs.shown().isEmpty()) << "no box shown; expected " << box.text.toStdString();
        EXPECT_EQ(msgs.last().text, box.text);
        EXPECT_EQ(msgs.last().style, box.style);
        EXPECT_EQ(msgs.last().title, box.title);
    }

    // Exactly these boxes were shown, in this order.
    void expectBoxes(const QList<ExpectedBox> &boxes)
    {
        ASSERT_EQ(msgs.shown().size(), boxes.size());
        for (int i = 0; i < boxes.size(); ++i) {
            EXPECT_EQ(msgs.shown()[i].text, boxes[i].text);
            EXPECT_EQ(msgs.shown()[i].style, boxes[i].style);
            EXPECT_EQ(msgs.shown()[i].title, boxes[i].title);
        }
    }

    ScratchFolder folder;
    ScriptedMessages msgs;
    ServerContext context;
};
