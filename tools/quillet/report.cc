#include "quillet/report.h"

#include <cstdio>

#include "quillet/console.h"
#include "quillet/visible_text.h"

void ReportProblem(const std::string& subject, const std::string& reason) { ReportMessage(subject + ": " + reason); }

void ReportMessage(const std::string& message) {
  // Anything already written to standard output comes first, so that
  // output and messages interleave in the order they happened.
  FlushStream(Stream::kOutput);
  WriteText(Stream::kError, "quillet: " + VisibleText(message) + "\n");
  FlushStream(Stream::kError);
}

void WriteOutput(const std::string& text) { WriteText(Stream::kOutput, text); }
