#pragma once
#include <QString>

class QApplication;

// What every program does first: its name, the Russian texts of Qt's own
// buttons ("Да", "Нет"), and a small sans-serif font that the windows' sizes
// were laid out for.
void setupApplication(QApplication &app, const QString &name);
