// The termination signals of satvis: SIGINT, SIGTERM, SIGHUP, SIGQUIT and
// SIGPIPE. Their handler does only what is safe inside a signal handler:
// it records the signal, removes the temporary file of the output being
// written (unlink), and, at a second signal (other than a repeated SIGPIPE)
// while the first still waits to be acted on, ends the process at once
// (_exit). Everything else - the
// terminal given back, the output discarded, the end by the signal itself -
// happens on the normal path, which asks TerminationSignal() wherever it
// waits or loops and then calls EndByTermination().
#pragma once

#include <atomic>

// Installs the handler (once; later calls do nothing). A signal that is
// ignored when this is first called stays ignored.
void WatchTerminationSignals();

// 0, or the signal received.
int TerminationSignal();

// Raised by the handler with the first signal: a flag to hand to the work
// that takes a cancel flag (passes/pass_api.h), which then stops between two
// steps so that the caller can end by EndByTermination().
const std::atomic<bool>& TerminationRequested();

// Ends the process as the recorded signal does by default (its default
// action, raised again); status 128 + the signal if that returns.
[[noreturn]] void EndByTermination();

// The temporary file the handler removes, or nullptr for none. The path is
// copied (up to 4095 bytes; a longer one is not removed by the handler).
void SetPendingTemporary(const char* path);
