// Termination signals (SIGINT, SIGTERM, SIGHUP) turned into a request that
// the program reads in its own loop: the handler only writes a byte to a pipe.
// A second signal, while the first one's close is still under way, ends the
// process at once.
#pragma once

// Installs the handlers (once per process) and answers the pipe's read end,
// non-blocking, for an event loop to watch; -1 when no pipe could be made
// (the handlers are installed anyway and SignalPipe_Received still answers).
int SignalPipe_Install();
// The first signal received, 0 while none came; cheap enough to poll.
int SignalPipe_Received();
// Empties the pipe after the loop was woken by it.
void SignalPipe_Drain();
