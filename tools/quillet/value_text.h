// Checking the texts a user hands to quillet before they reach the plug-in:
// a value must be UTF-8 as typed, and a value that goes into a document must
// hold only characters an XML document can store.
#pragma once

#include <string>

/// Why `text` cannot be passed on as it is ("not valid UTF-8 (byte offset
/// 3)", "U+0001 cannot be stored in a document"); "" when it can. With
/// `stored` false only the UTF-8 is checked (a password is never stored).
std::string ValueTextProblem(const std::string& text, bool stored = true);
