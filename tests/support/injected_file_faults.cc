/*
 * Keeps one process-wide fault programme behind a mutex, which the file seam consults through
 * FileStepFails every time it takes a step. Each call counts its step, and only the call whose
 * 1-based count equals the armed occurrence fails, kills the process, or runs the injected action.
 * InjectFileFault and InjectFileAction both rearm through Arm, which zeroes every count, and
 * ClearFileFaults disarms. The text forms carry the same programme to a child process.
 */
#include "support/injected_file_faults.h"

#include <array>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace {

// The order of these names is treated as the FileStep numbering: FileFaultText indexes it by a
// step's value, and the parser casts a matching index back to FileStep. Its size also sets the
// size of the count table.
constexpr std::array<const char*, 13> kStepNames = {"open",     "create",   "write", "seek",   "flush",
                                                    "close",    "replace",  "lock",  "update", "overwrite",
                                                    "truncate", "identify", "read"};

struct Programme {
  std::mutex lock;
  std::array<int, kStepNames.size()> counts{};
  bool armed = false;
  FileStep step = FileStep::kCreate;
  int occurrence = 0;
  FileFault fault = FileFault::kFail;
  std::function<void()> action;  ///< set: run instead of failing
  // Set once the armed occurrence is reached, whether that occurrence failed or ran an action, and
  // cleared by every rearm or clear.
  bool happened = false;
};

Programme& TheProgramme() {
  static Programme programme;
  return programme;
}

// Nothing may run after this point: no destructor, no buffered output, no
// clean-up of the temporary file, exactly as if the power went.
[[noreturn]] void KillThisProcess() {
#ifdef SIGKILL
  std::raise(SIGKILL);
#endif
  std::_Exit(137);  // where there is no SIGKILL (Windows): the same abrupt end
}

}  // namespace

bool FileStepFails(FileStep step) {
  Programme& p = TheProgramme();
  std::function<void()> action;
  {
    std::lock_guard<std::mutex> hold(p.lock);
    // The step is counted even when nothing is armed, so FileStepCount works without a fault.
    // Comparing the pre-incremented count makes occurrence 1 the first step, and because counts
    // only grow, the programme fires at most once per arming.
    int taken = ++p.counts[static_cast<size_t>(step)];
    if (!p.armed || p.step != step || p.occurrence != taken) return false;
    p.happened = true;
    if (!p.action) {
      if (p.fault == FileFault::kKill) KillThisProcess();
      return true;
    }
    // A copy, because another thread's Arm or ClearFileFaults could replace p.action once the lock
    // is released. The step then goes on as usual, hence false below.
    action = p.action;
  }
  // Outside the lock: the action may well take steps of the seam itself.
  action();
  return false;
}

namespace {

// Arms the programme for one step; the caller holds its lock.
void Arm(Programme& p, FileStep step, int occurrence, FileFault fault, std::function<void()> action) {
  p.counts.fill(0);
  p.armed = true;
  p.step = step;
  p.occurrence = occurrence;
  p.fault = fault;
  p.action = std::move(action);
  p.happened = false;
}

}  // namespace

void InjectFileFault(FileStep step, int occurrence, FileFault fault) {
  Programme& p = TheProgramme();
  std::lock_guard<std::mutex> hold(p.lock);
  Arm(p, step, occurrence, fault, nullptr);
}

void InjectFileAction(FileStep step, int occurrence, std::function<void()> action) {
  Programme& p = TheProgramme();
  std::lock_guard<std::mutex> hold(p.lock);
  Arm(p, step, occurrence, FileFault::kFail, std::move(action));
}

void ClearFileFaults() {
  Programme& p = TheProgramme();
  std::lock_guard<std::mutex> hold(p.lock);
  p.counts.fill(0);
  p.armed = false;
  p.action = nullptr;
  p.happened = false;
}

int FileStepCount(FileStep step) {
  Programme& p = TheProgramme();
  std::lock_guard<std::mutex> hold(p.lock);
  return p.counts[static_cast<size_t>(step)];
}

bool FileFaultHappened() {
  Programme& p = TheProgramme();
  std::lock_guard<std::mutex> hold(p.lock);
  return p.happened;
}

std::string FileFaultText(FileStep step, int occurrence, FileFault fault) {
  return std::string(kStepNames[static_cast<size_t>(step)]) + ":" + std::to_string(occurrence) + ":" +
         (fault == FileFault::kKill ? "kill" : "fail");
}

bool InjectFileFaultFromText(const std::string& text) {
  size_t first = text.find(':');
  size_t second = first == std::string::npos ? first : text.find(':', first + 1);
  if (second == std::string::npos) return false;
  std::string name = text.substr(0, first);
  // atoi gives 0 for an empty or non-numeric count, which the check below rejects. For example,
  // "write:3:kill" gives occurrence 3 and kind kill, while "write:3:fail:x" fails because the kind
  // keeps everything after the second colon.
  int occurrence = std::atoi(text.substr(first + 1, second - first - 1).c_str());
  std::string kind = text.substr(second + 1);
  if (occurrence < 1 || (kind != "fail" && kind != "kill")) return false;
  for (size_t i = 0; i < kStepNames.size(); ++i) {
    if (name == kStepNames[i]) {
      InjectFileFault(static_cast<FileStep>(i), occurrence, kind == "kill" ? FileFault::kKill : FileFault::kFail);
      return true;
    }
  }
  return false;
}
