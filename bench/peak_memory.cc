/*
 * Measures the peak resident memory of reading documents in a fresh process. MeasureChildPeak runs
 * the program again in its helper mode through the shell, and RunPeakMemoryChild reads every field
 * of each document and writes VmHWM to a report file. The parent then reads that number back and
 * deletes the file.
 */
#include "peak_memory.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "host_calls.h"
#include "platform/platform.h"

namespace {

// Wraps text in single quotes for the shell and turns each embedded quote into '\'', so a'b
// becomes 'a'\''b'.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace

uint64_t PeakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, 6, "VmHWM:") == 0) {
      std::istringstream fields(line.substr(6));
      uint64_t kilobytes = 0;
      fields >> kilobytes;
      // VmHWM is given in kilobytes, so 2048 becomes 2097152 bytes.
      return kilobytes * 1024;
    }
  }
  return 0;
}

int RunPeakMemoryChild(const std::vector<std::string>& documents, const std::string& report) {
  for (const std::string& document : documents) ReadAllFields(HostPath(document));
  std::ofstream out(report, std::ios::trunc);
  out << PeakResidentBytes() << "\n";
  return out ? 0 : 1;
}

uint64_t MeasureChildPeak(const std::string& program, const std::vector<std::string>& documents,
                          const std::string& report) {
  // Clearing the report first keeps a stale value from a previous run from being read back.
  RemoveFile(report);
  std::string command = Quoted(program) + " --peak-memory-child " + Quoted(report);
  for (const std::string& document : documents) command += " " + Quoted(document);
  if (std::system(command.c_str()) != 0) return 0;
  std::ifstream in(report);
  uint64_t bytes = 0;
  in >> bytes;
  RemoveFile(report);
  return bytes;
}
