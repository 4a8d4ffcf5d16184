// Text for a person at a terminal. A document's title, an author's name or a
// file name may hold control characters; written as they are, they could move
// the cursor, overwrite lines already shown or retitle the window, and so make
// a document look other than it is. Plain-text output shows them as escapes
// instead, also when it goes to a file; JSON and CSV keep values exact.
#pragma once

#include <string>

/// `text` (UTF-8) with every control character but tab shown as an escape:
/// "\e" for escape, "\n", "\r", "\a", "\b", "\f", "\v", "\x01" and "\x7f"
/// style for the rest of C0 and DEL, "\u009b" style for the C1 controls.
/// A backslash stays as it is. With `keepLineBreaks` a "\n" stays a line
/// break (a value shown over several lines).
std::string VisibleText(const std::string& text, bool keepLineBreaks = false);
