#include <windows.h>

#include <atomic>

#include "quillet/interruption.h"

namespace {

// Ctrl-C and Ctrl-Break both count as Ctrl-C's signal, as shells report it.
constexpr int kInterruptSignal = 2;

std::atomic<bool> interrupted{false};
std::atomic<bool> prompting{false};
std::atomic<bool> modeSaved{false};
DWORD savedMode = 0;

// Runs on a thread of its own that the console starts for the event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  if (prompting) {
    if (modeSaved) SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), savedMode);
    DWORD written = 0;
    WriteConsoleW(GetStdHandle(STD_ERROR_HANDLE), L"\r\n", 2, &written, nullptr);
    ExitProcess(128 + kInterruptSignal);
  }
  interrupted = true;
  return TRUE;
}

}  // namespace

int InterruptedExitCode() { return 128 + kInterruptSignal; }

void CatchInterruptions() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

bool Interrupted() { return interrupted; }

void BeginPrompt() {
  modeSaved = GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &savedMode) != 0;
  prompting = true;
  if (interrupted) OnConsoleEvent(CTRL_C_EVENT);
}

void EndPrompt() {
  prompting = false;
  modeSaved = false;
}
