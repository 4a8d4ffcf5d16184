#include "editing/settings_patcher.h"

#include <gtest/gtest.h>

#include "editing/settings_test_fixture.h"
#include "package/package_reader.h"
#include "support/docx_fixture.h"

namespace {

const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">";
const std::string kTail = "</w:settings>";

std::string Settings(const std::string& inner) { return kHead + inner + kTail; }

const std::vector<std::string> kTrack = {"w:trackRevisions", "trackRevisions"};
const std::string kTrackOn = "<w:trackRevisions w:val=\"true\"/>";

TEST(SettingsPatcherTest, OrderKeys) {
  EXPECT_EQ(SettingsOrderKey("w:zoom"), 30);
  EXPECT_EQ(SettingsOrderKey("w:documentProtection"), 350);
  EXPECT_EQ(SettingsOrderKey("w:listSeparator"), 880);
  EXPECT_EQ(SettingsOrderKey("w:proofState"), 999);
  EXPECT_EQ(SettingsOrderKey("zoom"), 999);
  EXPECT_EQ(SettingsOrderKey("W:zoom"), 999);
}

TEST(SettingsPatcherTest, InsertionPoint) {
  struct Case {
    const char* label;
    std::string text;
    std::string name;
    std::string expectedBefore;  // what follows the insertion point; "" for the end tag
  } cases[] = {
      {"after zoom, before an unlisted child",
       Settings("<w:zoom w:percent=\"100\"/><w:proofState/>"
                "<w:defaultTabStop w:val=\"720\"/>"),
       "w:trackRevisions", "<w:proofState/>"},
      {"before the first child with a greater key",
       Settings("\n <w:zoom/>\n <w:defaultTabStop w:val=\"720\"/>\n <w:compat><w:x/></w:compat>\n"),
       "w:documentProtection", "<w:defaultTabStop"},
      {"equal keys stay before", Settings("<w:trackRevisions/><w:compat/>"), "w:trackRevisions", "<w:compat/>"},
      {"no children", Settings(""), "w:linkStyles", ""},
      {"all keys smaller", Settings("<w:zoom/><w:removeDateAndTime/>"), "w:linkStyles", ""},
      {"comments and declarations are skipped", Settings("<!--c--><w:zoom/><?pi?><w:rsids/>"), "w:linkStyles",
       "<w:rsids/>"},
      {"children with content are walked past", Settings("<w:zoom>\n<w:rsids/></w:zoom><w:compat/>"), "w:linkStyles",
       "<w:compat/>"},
  };
  for (const auto& c : cases) {
    long long at = FindInsertionPoint(c.text, c.name);
    ASSERT_GE(at, 0) << c.label;
    std::string rest = c.text.substr(static_cast<size_t>(at));
    if (c.expectedBefore.empty()) {
      EXPECT_EQ(rest, kTail) << c.label;
    } else {
      EXPECT_EQ(rest.compare(0, c.expectedBefore.size(), c.expectedBefore), 0) << c.label << ": " << rest;
    }
  }
  EXPECT_EQ(FindInsertionPoint(Settings("<w:zoom><w:compat/>"), "w:linkStyles"), -1);  // unfinished child
  EXPECT_EQ(FindInsertionPoint("<w:settings/>", "w:linkStyles"), -1);
  EXPECT_EQ(FindInsertionPoint("<w:document></w:document>", "w:linkStyles"), -1);
}

TEST(SettingsPatcherTest, PatchReplacesRemovesInserts) {
  struct Case {
    const char* label;
    std::string before;
    bool set;
    std::string after;
  } cases[] = {
      {"insert after zoom, before proofState", Settings("\n  <w:zoom w:percent=\"90\"/>\n  <w:proofState/>\n"), true,
       Settings("\n  <w:zoom w:percent=\"90\"/>\n  " + kTrackOn + "<w:proofState/>\n")},
      {"replace a false switch in place", Settings("<w:zoom/><w:trackRevisions w:val=\"false\"/><w:x/>"), true,
       Settings("<w:zoom/>" + kTrackOn + "<w:x/>")},
      {"replace an element with content", Settings("<w:trackRevisions>\n</w:trackRevisions>"), true,
       Settings(kTrackOn)},
      {"remove whatever its value", Settings("<w:zoom/>\n<w:trackRevisions w:val=\"1\"/>\n<w:x/>"), false,
       Settings("<w:zoom/>\n\n<w:x/>")},
      {"remove an absent switch: no change", Settings("<w:zoom/>"), false, Settings("<w:zoom/>")},
      {"unprefixed root and switch are found", "<settings><trackRevisions/></settings>", true,
       "<settings>" + kTrackOn + "</settings>"},
      {"unprefixed root: insertion keeps the prefix", "<settings></settings>", true,
       "<settings>" + kTrackOn + "</settings>"},
      {"quoted > does not end the tag", Settings("<w:zoom w:x=\"a>b\"/><w:proofState/>"), true,
       Settings("<w:zoom w:x=\"a>b\"/>" + kTrackOn + "<w:proofState/>")},
      {"only the first duplicate changes", Settings("<w:trackRevisions/><w:trackRevisions/>"), false,
       Settings("<w:trackRevisions/>")},
      {"self-closing root, removal succeeds unchanged", "<w:settings/>", false, "<w:settings/>"},
      {"nested in one of the same name: removed whole",
       Settings("<w:trackRevisions><w:trackRevisions/></w:trackRevisions\n><w:x/>"), false, Settings("<w:x/>")},
      {"commented out only: inserted, comment kept", Settings("<w:zoom/><!--<w:trackRevisions/>--><w:x/>"), true,
       Settings("<w:zoom/><!--<w:trackRevisions/>-->" + kTrackOn + "<w:x/>")},
  };
  for (const auto& c : cases) {
    std::string text = c.before;
    EXPECT_TRUE(PatchSettingsElement(&text, kTrack, "w:trackRevisions", kTrackOn, c.set)) << c.label;
    EXPECT_EQ(text, c.after) << c.label;
  }

  std::string selfClosing = "<w:settings/>";
  EXPECT_FALSE(PatchSettingsElement(&selfClosing, kTrack, "w:trackRevisions", kTrackOn, true));
  EXPECT_EQ(selfClosing, "<w:settings/>");
  // Text that cannot be tokenised: refused either way, even a removal.
  for (const std::string& refused : {Settings("<!-- <w:trackRevisions/>"), Settings("<w:zoom></w:zom>")}) {
    for (bool set : {true, false}) {
      std::string text = refused;
      EXPECT_FALSE(PatchSettingsElement(&text, kTrack, "w:trackRevisions", kTrackOn, set)) << refused;
      EXPECT_EQ(text, refused);
    }
  }
  // Another root: nothing is on, nothing can be inserted.
  std::string other = "<w:document><w:trackRevisions/></w:document>";
  EXPECT_TRUE(PatchSettingsElement(&other, kTrack, "w:trackRevisions", kTrackOn, false));
  EXPECT_FALSE(PatchSettingsElement(&other, kTrack, "w:trackRevisions", kTrackOn, true));
  EXPECT_EQ(other, "<w:document><w:trackRevisions/></w:document>");
}

// ------------------------------------------------------------ on packages

TEST_F(SettingsPackageTest, SwitchOnAndOff) {
  const std::string before = Settings("\n  <w:zoom w:percent=\"100\"/>\n  <w:proofState w:spelling=\"clean\"/>\n");
  std::string path = Write(before);
  ASSERT_TRUE(SetSettingsSwitch(path, "linkStyles", true));
  EXPECT_EQ(SettingsOf(path), Settings("\n  <w:zoom w:percent=\"100\"/>\n  <w:linkStyles w:val=\"true\"/>"
                                       "<w:proofState w:spelling=\"clean\"/>\n"));
  ASSERT_TRUE(SetSettingsSwitch(path, "linkStyles", false));
  EXPECT_EQ(SettingsOf(path), Settings("\n  <w:zoom w:percent=\"100\"/>\n  <w:proofState w:spelling=\"clean\"/>\n"));
  // Turning off an absent switch still succeeds (and rewrites).
  EXPECT_TRUE(SetSettingsSwitch(path, "linkStyles", false));
  EXPECT_EQ(SettingsOf(path), before);
}

TEST_F(SettingsPackageTest, AnonymisationChangesBothInOneRewrite) {
  std::string path =
      Write(Settings("<w:zoom/><w:removePersonalInformation/><w:removeDateAndTime w:val=\"1\"/>"
                     "<w:defaultTabStop w:val=\"720\"/>"));
  ASSERT_TRUE(SetAnonymisation(path, false, false));
  EXPECT_EQ(SettingsOf(path), Settings("<w:zoom/><w:defaultTabStop w:val=\"720\"/>"));
  ASSERT_TRUE(SetAnonymisation(path, true, true));
  EXPECT_EQ(SettingsOf(path), Settings("<w:zoom/><w:removePersonalInformation w:val=\"true\"/>"
                                       "<w:removeDateAndTime w:val=\"true\"/><w:defaultTabStop w:val=\"720\"/>"));
  ASSERT_TRUE(SetAnonymisation(path, false, true));
  EXPECT_EQ(SettingsOf(path), Settings("<w:zoom/><w:removeDateAndTime w:val=\"true\"/>"
                                       "<w:defaultTabStop w:val=\"720\"/>"));
}

TEST_F(SettingsPackageTest, FailuresLeaveTheFileAlone) {
  // Self-closing root: an insertion fails, a removal succeeds unchanged.
  std::string path = Write("<w:settings/>");
  const std::string bytes = ReadFileBytes(path);
  EXPECT_FALSE(SetSettingsSwitch(path, "trackRevisions", true));
  EXPECT_FALSE(SetAnonymisation(path, true, false));
  EXPECT_EQ(ReadFileBytes(path), bytes);
  EXPECT_TRUE(SetSettingsSwitch(path, "trackRevisions", false));
  EXPECT_EQ(SettingsOf(path), "<w:settings/>");

  // No settings part, no package.
  std::string bare = dir_.File("bare.docx");
  ASSERT_TRUE(WriteDocx(bare, MinimalDocxEntries()));
  const std::string bareBytes = ReadFileBytes(bare);
  EXPECT_FALSE(SetSettingsSwitch(bare, "trackRevisions", false));
  EXPECT_FALSE(SetAnonymisation(bare, false, false));
  EXPECT_EQ(ReadFileBytes(bare), bareBytes);
  EXPECT_FALSE(SetSettingsSwitch(dir_.File("missing.docx"), "trackRevisions", true));
}

}  // namespace
