// Text fields set and read through the exports exactly as a host does, for
// the tests that check what a user of a file manager would see.
#pragma once

#include <string>

/// Sets a text field through ContentSetValueW (UTF-16 value); the host's result.
int SetTextFieldAsHost(const std::string& path, int field, const std::string& text);

/// A text field as a host reads it through ContentGetValueW, after emptying
/// the cache so that the file itself is read; "" when the field is empty.
std::string TextFieldAsHost(const std::string& path, int field);
