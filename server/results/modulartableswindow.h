#pragma once
#include "server/core/modulartables.h"
#include "platform/gui/windowbase.h"

#include <array>
#include <optional>

class CatalogueEditor;
class FlexGrid;
class HintLine;
class QLabel;
class QLineEdit;
class QPushButton;
class RecordSet;
struct ServerContext;

// "Ввод данных для модульной рейтинговой системы": the conversion tables of
// the modular rating system (table `moduli`), one per number of modules.
// Row i of the rule table is rule i of the record shown; a click on the list
// loads the record. Rows left empty between filled ones are closed up when
// the table is stored, so the grade-sheet builder, which walks rules 1 to
// `kolvar`, meets every rule typed and no other.
class ModularTablesWindow : public WindowBase
{
    Q_OBJECT
public:
    explicit ModularTablesWindow(ServerContext &context, QWidget *parent = nullptr);

    using RuleBoxes = std::array<QLineEdit *, ModularTables::RuleFieldCount>;

    QLabel *moduleListLabel;
    FlexGrid *moduleList;
    RecordSet *moduleRecords;
    QLabel *moduleCountLabel;
    QLineEdit *moduleCountBox;
    QLabel *nameLabel;
    QLineEdit *nameBox;
    // The headings of the five columns of the rule table.
    std::array<QLabel *, ModularTables::RuleFieldCount> ruleFieldLabels;
    // ruleBoxes[i][f]: value f (a ModularTables::RuleField) of rule i + 1.
    std::array<RuleBoxes, ModularTables::MaxRules> ruleBoxes;
    QPushButton *addButton;
    QPushButton *changeButton;
    QPushButton *deleteButton;
    QPushButton *helpButton;
    QLabel *hintLabel;
    HintLine *hints;
    CatalogueEditor *editor;

    // The box of value `field` of rule `number` (1 to 25).
    QLineEdit *ruleBox(int number, ModularTables::RuleField field) const;

protected:
    // Every activation lays the list out again and shows the selected record.
    void onActivated() override;

private:
    void addTable();
    void changeTable();
    void deleteTable();
    void reloadSelectedTable();
    void showSelectedTable();
    void clearRuleBoxes();

    // The table typed into the boxes; nothing when a value is refused (its
    // message shown). The rows whose first box is empty are skipped.
    std::optional<ModularTable> typedTable();
    // The checks and the question that an add and a change share, then the
    // duplicate query; the table to store when all passed.
    std::optional<ModularTable> tableToStore(qint64 exceptId, const QString &failure);

    ServerContext &m_context;
};
