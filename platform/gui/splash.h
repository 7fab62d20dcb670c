#pragma once
#include <QString>

class QPainter;
class QRect;

// The programs' start-up picture: a dark blue field, a stylised answer
// sheet, the program's title and a line under it.
void paintSplash(QPainter &p, const QRect &area, const QString &title, const QString &subtitle);
