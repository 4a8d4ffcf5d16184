// Ctrl-C, SIGTERM and SIGHUP (Ctrl-C and Ctrl-Break on Windows) stop the
// tool between documents, never inside one: the document in hand is
// finished or left as it was, and only then does the run stop, clean up and
// say how far it got. The signal itself only raises a flag.
#pragma once

/// Exit code of a run stopped by an interruption: 128 + the signal's number
/// (130 for Ctrl-C, as shells report it).
int InterruptedExitCode();

/// Takes over the interruption signals for the rest of the run.
void CatchInterruptions();

/// Whether an interruption arrived since CatchInterruptions.
bool Interrupted();

/// While the user is asked for a password nothing has been changed yet, so
/// an interruption ends the process at once, after putting the terminal's
/// settings back as they were when the prompt began (echo on again).
void BeginPrompt();

/// Ends what BeginPrompt began; an interruption waits for the document in
/// hand again.
void EndPrompt();
