#pragma once
// SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, a desktop's "quit",
// Ctrl+C, a closed terminal) ask the program to end the way its own way out
// does: the handler only notes the request and calls back, the program looks
// at it where it would look at its close button. A second signal of these
// after the first ends the program at once, as the signal itself would (a
// program that does not answer can still be stopped).

// Installs the handlers, in place of any a library put there (so call it
// after the library has started). `onStop`, when given, is called from the
// handler: it must only do what a signal handler may (store a lock-free
// atomic).
void catchStopSignals(void (*onStop)() = nullptr);

// The signal that asked the program to stop (SIGTERM, SIGINT or SIGHUP), or 0.
int stopSignal();
// Its name ("SIGTERM"), or "" for 0.
const char* stopSignalName(int number);
