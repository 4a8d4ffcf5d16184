// Tests of edits to a package's settings part: the package is written with a
// given part and the part is read back after the edit.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "package/package_reader.h"
#include "support/docx_fixture.h"
#include "support/package_entry_bytes.h"

/// A private folder, and a minimal package in it built around a settings part.
class SettingsPackageTest : public ::testing::Test {
 protected:
  /// Writes doc.docx with `settings` as its settings part; returns its path.
  std::string Write(const std::string& settings) {
    std::string path = dir_.File("doc.docx");
    EXPECT_TRUE(WriteDocx(path, DocxWith({{"word/settings.xml", settings}})));
    return path;
  }
  /// The settings part of the package at `path`.
  std::string SettingsOf(const std::string& path) {
    std::string text;
    EXPECT_TRUE(ReadPackageEntry(path, "word/settings.xml", &text));
    return text;
  }
  TempDir dir_;
};
