#include "quillet/password_input.h"

#include "quillet/console.h"
#include "quillet/interruption.h"
#include "quillet/report.h"
#include "quillet/utf16.h"
#include "quillet/value_text.h"
#include "text/secret_wiping.h"

namespace {

// The plug-in takes the password as a C string: everything from a NUL on
// would be dropped without a word, and one at the start would protect the
// document without any password.
bool HoldsNul(const std::u16string& password) { return password.find(u'\0') != std::u16string::npos; }

bool RefuseNul(std::u16string* password) {
  WipeText(password);
  ReportMessage("the password holds a NUL character, which cannot be stored; nothing was changed");
  return false;
}

bool ReadFromTerminal(const std::string& prompt, std::u16string* password) {
  std::u16string again;
  if (!ReadHiddenLine(prompt, password)) return false;
  if (!ReadHiddenLine("Repeat the password: ", &again)) {
    WipeText(password);
    return false;
  }
  bool same = again == *password;
  WipeText(&again);
  if (!same) {
    WipeText(password);
    ReportMessage("the two passwords differ; nothing was changed");
    return false;
  }
  return HoldsNul(*password) ? RefuseNul(password) : true;
}

bool ReadFromInput(std::u16string* password) {
  std::string bytes;
  bytes.reserve(1024);
  // A pipe that never delivers must not hold a Ctrl-C back.
  BeginPrompt();
  const bool any = ReadInputLine(&bytes);
  EndPrompt();
  if (!any) {
    ReportMessage("no password on standard input (an empty line protects without a password)");
    return false;
  }
  if (bytes.find('\0') != std::string::npos) {
    WipeText(&bytes);
    return RefuseNul(password);
  }
  // Replaced bytes would protect the document with a password nobody can
  // type; the check names an offset, never the password.
  const std::string problem = ValueTextProblem(bytes, false);
  if (!problem.empty()) {
    WipeText(&bytes);
    ReportMessage("the password: " + problem + "; nothing was changed");
    return false;
  }
  *password = Utf8ToUtf16(bytes);
  WipeText(&bytes);
  return true;
}

}  // namespace

bool ReadPassword(const std::string& prompt, std::u16string* password) {
  // From here until the process ends a copy may lie anywhere in its memory.
  KeepMemoryOutOfDumps();
  return StandardInputIsTerminal() ? ReadFromTerminal(prompt, password) : ReadFromInput(password);
}
