#include "support/peak_memory.h"

#include <fstream>
#include <sstream>

// Plain file streams on purpose, so that every build compiles this: where
// there is no /proc (Windows) the files do not open and the caller is told
// that nothing can be measured.

bool ResetPeakMemory(std::string* why) {
  std::ofstream clear("/proc/self/clear_refs");
  if (!clear) {
    if (why) *why = "no /proc/self/clear_refs here";
    return false;
  }
  // "5" resets the peak resident set (VmHWM) to the current one.
  clear << "5";
  clear.flush();
  if (!clear) {
    if (why) *why = "the peak resident set cannot be reset here";
    return false;
  }
  return true;
}

bool ReadPeakMemory(uint64_t* bytes, std::string* why) {
  std::ifstream status("/proc/self/status");
  if (!status) {
    if (why) *why = "no /proc/self/status here";
    return false;
  }
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, 6, "VmHWM:") != 0) continue;
    std::istringstream fields(line.substr(6));
    uint64_t kilobytes = 0;
    std::string unit;
    if (!(fields >> kilobytes >> unit) || unit != "kB") break;
    *bytes = kilobytes * 1024;
    return true;
  }
  if (why) *why = "no VmHWM line in /proc/self/status";
  return false;
}

bool MeasurePeakGrowth(const std::function<void()>& work, uint64_t* growth, std::string* why) {
  uint64_t before = 0;
  // Right after the reset the peak is what is resident now.
  const bool measured = ResetPeakMemory(why) && ReadPeakMemory(&before, why);
  work();
  uint64_t peak = 0;
  if (!measured || !ReadPeakMemory(&peak, why)) return false;
  *growth = peak > before ? peak - before : 0;
  return true;
}
