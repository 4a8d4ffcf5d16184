#include "quillet/password_input.h"

#include <cstdio>

#include "quillet/console.h"
#include "quillet/report.h"
#include "quillet/utf16.h"
#include "quillet/value_text.h"
#include "text/secret_wiping.h"

bool ReadPassword(const std::string& prompt, std::u16string* password) {
  if (StandardInputIsTerminal()) {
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
    return true;
  }
  std::string bytes;
  bytes.reserve(1024);
  bool any = false;
  for (int c = std::fgetc(stdin); c != EOF; c = std::fgetc(stdin)) {
    any = true;
    if (c == '\n') break;
    bytes.push_back(static_cast<char>(c));
  }
  if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
  if (!any) {
    ReportMessage("no password on standard input (an empty line protects without a password)");
    return false;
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
