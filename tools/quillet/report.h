// How the tool tells the user about problems, and the exit codes it ends with.
#pragma once

#include <string>

constexpr int kExitSuccess = 0;
constexpr int kExitProblem = 1;  // some path, field or change failed
constexpr int kExitLibrary = 2;  // the plug-in library is unusable
constexpr int kExitUsage = 64;   // the command line makes no sense

/// Writes "quillet: <subject>: <reason>" as one line to standard error.
void ReportProblem(const std::string& subject, const std::string& reason);

/// Writes "quillet: <message>" as one line to standard error.
void ReportMessage(const std::string& message);

/// Writes text to standard output as it is.
void WriteOutput(const std::string& text);
