#pragma once
#include "platform/gui/vbform.h"

class QTimer;
struct TesterContext;

// The classroom program's splash: 3 seconds, or until a key or a click, then
// the lobby.
class TesterSplashWindow : public VbForm
{
    Q_OBJECT
public:
    explicit TesterSplashWindow(TesterContext &m, QWidget *parent = nullptr);

    QTimer *Timer1;

Q_SIGNALS:
    void lobbyWanted();

protected:
    void paintEvent(QPaintEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void leave();

    TesterContext &m;
};
