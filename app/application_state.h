// The application-wide run state the data layer needs: the termination request and the
// "let pending window messages run" step of long operations.
//
// Requesting termination ends the message loop as soon as it runs (or at once when it runs
// already); start-up checks the request and does not show the main window after it.
#pragma once

namespace ll {

void RequestTerminate();
bool TerminateRequested();
// Forgets a request (tests that run start-up several times in one process).
void ResetTerminateRequest();

// Lets pending window messages run (painting, timers, the single-instance socket).
void ProcessMessages();
// Waits `ms` milliseconds while windows still paint; the user's input waits until after.
void WaitProcessing(int ms);

}  // namespace ll
