// Tests that kill an edit part-way run it in a child: this test program
// started again with one test selected, a file fault programmed through the
// environment, and the document to change. The child's own test does the
// edit; it is killed at the programmed step, or it notes that it survived.
#pragma once

#include <string>

/// A text quoted for the shell that std::system starts.
std::string ShellQuoted(const std::string& text);

/// In the child: the fault text and the document it was given; false (both
/// untouched) when this process was not started as such a child.
bool CrashChildTask(std::string* fault, std::string* document);

/// In the child, at the end of its edit: the programmed fault never struck.
void NoteCrashChildSurvived(const std::string& document);

/// Runs `childTest` (a gtest filter naming one test) in a child that
/// programs `fault` and changes `document`; true when the child was killed
/// before the end of its edit.
bool RunCrashChild(const std::string& childTest, const std::string& document, const std::string& fault);
