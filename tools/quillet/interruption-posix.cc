#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>

#include "quillet/interruption.h"

namespace {

const int kCaught[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t caughtSignal = 0;
volatile sig_atomic_t prompting = 0;
volatile sig_atomic_t terminalSaved = 0;
termios savedTerminal{};

// Only async-signal-safe calls here: write, tcsetattr and _exit.
void OnInterruption(int signal) {
  if (prompting) {
    if (terminalSaved) tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    // The prompt's line stays open without echo; the shell's prompt would
    // follow on it.
    ssize_t ignored = write(STDERR_FILENO, "\n", 1);
    (void)ignored;
    _exit(128 + signal);
  }
  if (caughtSignal == 0) caughtSignal = signal;
}

}  // namespace

int InterruptedExitCode() { return 128 + (caughtSignal != 0 ? static_cast<int>(caughtSignal) : SIGINT); }

void CatchInterruptions() {
  struct sigaction action {};
  action.sa_handler = OnInterruption;
  sigemptyset(&action.sa_mask);
  for (int signal : kCaught) sigaddset(&action.sa_mask, signal);
  // Reads and writes of the plug-in go on as if nothing happened: the
  // document in hand is finished, not failed half-way by EINTR.
  action.sa_flags = SA_RESTART;
  for (int signal : kCaught) {
    // A signal the starting shell ignores (nohup, a background job's
    // SIGINT) stays ignored, as the user asked.
    struct sigaction previous {};
    if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

bool Interrupted() { return caughtSignal != 0; }

void BeginPrompt() {
  terminalSaved = tcgetattr(STDIN_FILENO, &savedTerminal) == 0 ? 1 : 0;
  prompting = 1;
  // An interruption that came before the prompt ends the run here as well.
  if (caughtSignal != 0) OnInterruption(caughtSignal);
}

void EndPrompt() {
  prompting = 0;
  terminalSaved = 0;
}
