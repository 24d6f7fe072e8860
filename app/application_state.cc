/*
 * Keeps one process-wide termination flag, and runs Qt's event loop in short bursts so long
 * data-layer steps still repaint; every Qt call is skipped while no application object exists.
 */
#include "app/application_state.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>

namespace ll {
namespace {
bool terminateRequested = false;
}

void RequestTerminate() {
  terminateRequested = true;
  if (QCoreApplication* app = QCoreApplication::instance()) {
    // Ends the loop that runs now, or the main loop as soon as it starts.
    QMetaObject::invokeMethod(app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
  }
}

bool TerminateRequested() { return terminateRequested; }
void ResetTerminateRequest() { terminateRequested = false; }

void ProcessMessages() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void WaitProcessing(int ms) {
  QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired()) {
    if (QCoreApplication::instance()) {
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents,
                                      static_cast<int>(qMin<qint64>(deadline.remainingTime(), 50)));
    }
    // Sleeping at most 10 ms between bursts keeps the loop from spinning, and the remaining-time
    // cap stops the last sleep from running past the deadline.
    QThread::msleep(static_cast<unsigned long>(qMin<qint64>(deadline.remainingTime(), 10)));
  }
}

}  // namespace ll
