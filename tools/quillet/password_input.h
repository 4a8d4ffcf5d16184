// The password of a document protection, read where no one else sees it:
// never from the command line, where other users and the shell history can.
#pragma once

#include <string>

/// From a terminal: asked twice after `prompt`, without echo. Otherwise the
/// first line of standard input. Reports the problem and returns false when
/// there is no usable password; the caller wipes `password` after use.
bool ReadPassword(const std::string& prompt, std::u16string* password);
