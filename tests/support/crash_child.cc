/*
 * Starts this test binary again as a child through the shell, passing the fault and the document
 * in two environment variables plus a gtest filter; the child reads them back with CrashChildTask
 * and, if its edit finishes, leaves a note file beside the document, whose absence after a failing
 * exit tells the parent the child was cut short.
 */
#include "support/crash_child.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

constexpr char kFaultVariable[] = "QUILLET_TEST_FILE_FAULT";
constexpr char kDocumentVariable[] = "QUILLET_TEST_DOCUMENT";

std::string SurvivalNote(const std::string& document) { return document + ".survived"; }

}  // namespace

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  // Each single quote becomes '\'' (close, escaped quote, reopen), so it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

bool CrashChildTask(std::string* fault, std::string* document) {
  const char* programmed = std::getenv(kFaultVariable);
  const char* changed = std::getenv(kDocumentVariable);
  if (!programmed || !changed) return false;
  *fault = programmed;
  *document = changed;
  return true;
}

void NoteCrashChildSurvived(const std::string& document) { std::ofstream(SurvivalNote(document)) << "survived"; }

bool RunCrashChild(const std::string& childTest, const std::string& document, const std::string& fault) {
  namespace fs = std::filesystem;
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string command = std::string(kFaultVariable) + "=" + ShellQuoted(fault) + " " + kDocumentVariable + "=" +
                              ShellQuoted(document) + " " + ShellQuoted(self) + " --gtest_filter=" + childTest +
                              " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  std::error_code ec;
  // Any nonzero status without the note counts as killed, whatever ended the child.
  return status != 0 && !fs::exists(SurvivalNote(document), ec);
}
