#pragma once
// Waiting for office work that runs beside a window: the event loop turns
// meanwhile, as it does for a person looking at the window.
#include "platform/office/documentview.h"
#include "platform/office/officejob.h"

#include <QTest>

// Until the job's work and its end handler are done; false when they were
// not within ms.
inline bool waitForOfficeWork(const OfficeJob *job, int ms = 240000)
{
    return QTest::qWaitFor([job] { return !job->isRunning(); }, ms);
}

// Until the view has shown (or failed to show) the document it prepares.
inline bool waitForPreview(const DocumentView *view, int ms = 120000)
{
    return QTest::qWaitFor([view] { return !view->isPreparing(); }, ms);
}
