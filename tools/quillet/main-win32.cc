#include <cwchar>

#include "quillet/main.h"
#include "quillet/utf16.h"

// The wide entry point sees every character of the command line, also those
// outside the ANSI code page.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i)
    arguments.push_back(Utf16ToUtf8(std::u16string(argv[i], argv[i] + std::wcslen(argv[i]))));
  return RunQuillet(arguments);
}
