#pragma once
#include "platform/gui/windowbase.h"

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
struct ServerContext;

// "Критерии получения оценок": the eight percentage bounds from which a
// test's grade is worked out, one row per grade. "Обновить" stores them in
// the settings in memory; the service window writes them to "server.set"
// when it closes. The top of grade 5 and the bottom of grade 2 are shown but
// cannot be typed in.
class GradeBoundsWindow : public WindowBase
{
    Q_OBJECT
public:
    explicit GradeBoundsWindow(ServerContext &context, QWidget *parent = nullptr);

    QLineEdit *grade5FromBox, *grade5ToBox;
    QLineEdit *grade4FromBox, *grade4ToBox;
    QLineEdit *grade3FromBox, *grade3ToBox;
    QLineEdit *grade2FromBox, *grade2ToBox;
    std::array<QLabel *, 4> fromLabels{}; // "от", grades 5 to 2
    std::array<QLabel *, 4> toLabels{};   // "%,  до"
    std::array<QLabel *, 4> gradeCaptions{};
    QPushButton *saveButton;

    // The boxes in the order of the settings' bounds.
    std::array<QLineEdit *, 8> boundBoxes() const;

    // "Обновить": the typed bounds into the settings in memory, all eight or
    // none.
    void storeBounds();

private:
    ServerContext &m_context;
};
