#include "quillet/report.h"

#include <cstdio>

void ReportProblem(const std::string& subject, const std::string& reason) { ReportMessage(subject + ": " + reason); }

void ReportMessage(const std::string& message) {
  // Anything already written to standard output comes first, so that
  // output and messages interleave in the order they happened.
  std::fflush(stdout);
  std::string line = "quillet: " + message + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void WriteOutput(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }
