#pragma once
#include "platform/gui/vbform.h"

class QLabel;
class QTimer;
struct ServerContext;

// The splash window: shown for 3 seconds, or until a key or a click, then
// the password prompt takes its place.
class SplashWindow : public VbForm
{
    Q_OBJECT
public:
    explicit SplashWindow(ServerContext &m, QWidget *parent = nullptr);

    QLabel *Label1;
    QTimer *Timer1;

Q_SIGNALS:
    // The splash has gone and the password prompt is to be shown.
    void passwordPromptWanted();

protected:
    void paintEvent(QPaintEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void Timer1_Timer();
    void leave();

    ServerContext &m;
};
