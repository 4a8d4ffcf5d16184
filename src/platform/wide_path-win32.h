// UTF-8 <-> UTF-16 at the Win32 seam.
#pragma once

#include <windows.h>

#include <string>

/// UTF-8 text to a wide string for the W functions; false on invalid input.
bool ToWide(const std::string& utf8, std::wstring* wide);

/// A wide string from the system back to UTF-8.
std::string FromWide(const wchar_t* wide, int length = -1);
