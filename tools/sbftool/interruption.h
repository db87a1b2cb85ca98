#pragma once
// Ctrl+C, SIGTERM and SIGHUP only raise a flag, so that a long command stops
// between two files and every temporary file is removed on the way out; the
// process then ends by the same signal, as a shell expects.
namespace sbftool {

void catchInterruptions();
// The signal that asked the command to stop, 0 if none.
int interruption();
// Re-raises a caught signal with its default action; returns if none came.
void endIfInterrupted();
// A signal that came too late to stop the work done (a save already in
// place) is not passed on, nor is any later one: the command reports what
// really happened.
void forgetInterruption();

} // namespace sbftool
