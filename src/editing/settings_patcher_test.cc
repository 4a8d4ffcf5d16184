/*
 * Checks the settings patcher at two levels. On bare settings text, SettingsOrderKey,
 * FindInsertionPoint, PatchSettingsElement and PatchWordSettingsElement are called directly, and
 * each result is compared with the exact expected text. On packages, the fixture's helpers write a
 * file, change a switch, the anonymisation pair or the protection, and read the settings part
 * back. Most tests are tables of cases run by one loop, with the case label attached to each
 * failure so the failing case can be found.
 */
#include "editing/settings_patcher.h"

#include <gtest/gtest.h>

#include "editing/protection.h"
#include "package/package_reader.h"
#include "support/document_edits.h"
#include "support/docx_fixture.h"
#include "support/settings_test_fixture.h"

namespace {

const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">";
// When no child has a greater order key, the insertion point is the root's content end, so the
// text from there on is exactly this end tag.
const std::string kTail = "</w:settings>";

std::string Settings(const std::string& inner) { return kHead + inner + kTail; }

// The w: spelling finds the WordprocessingML element and the bare one an element in no namespace,
// which the unprefixed-root cases below rely on.
const std::vector<std::string> kTrack = {"w:trackRevisions", "trackRevisions"};
const std::string kTrackOn = "<w:trackRevisions w:val=\"true\"/>";

// The lookup compares whole strings, so a missing prefix or a different letter case falls to the
// unlisted key.
TEST(SettingsPatcherTest, OrderKeys) {
  EXPECT_EQ(SettingsOrderKey("w:zoom"), 30);
  EXPECT_EQ(SettingsOrderKey("w:documentProtection"), 350);
  EXPECT_EQ(SettingsOrderKey("w:listSeparator"), 880);
  EXPECT_EQ(SettingsOrderKey("w:proofState"), 999);
  EXPECT_EQ(SettingsOrderKey("zoom"), 999);
  EXPECT_EQ(SettingsOrderKey("W:zoom"), 999);
}

// First case traced: trackRevisions has key 320; zoom (30) is not greater, proofState is unlisted
// (999), so the point lands before proofState even though defaultTabStop (390) follows it.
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
    // The text from the insertion point onward, checked for what must come first.
    std::string rest = c.text.substr(static_cast<size_t>(at));
    if (c.expectedBefore.empty()) {
      EXPECT_EQ(rest, kTail) << c.label;
    } else {
      EXPECT_EQ(rest.compare(0, c.expectedBefore.size(), c.expectedBefore), 0) << c.label << ": " << rest;
    }
  }
  EXPECT_EQ(FindInsertionPoint(Settings("<w:zoom><w:compat/>"), "w:linkStyles"), -1);  // unfinished child
  // A self-closing root has no content to insert into, so no point exists.
  EXPECT_EQ(FindInsertionPoint("<w:settings/>", "w:linkStyles"), -1);
  // A root other than settings is not found, which gives -1 as well.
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
  // Every case uses the same names, order name and element text; only the set flag and the input
  // vary.
  for (const auto& c : cases) {
    std::string text = c.before;
    EXPECT_TRUE(PatchSettingsElement(&text, kTrack, "w:trackRevisions", kTrackOn, c.set)) << c.label;
    EXPECT_EQ(text, c.after) << c.label;
  }

  std::string selfClosing = "<w:settings/>";
  // Insertion needs a root with content, so the self-closing root refuses it and the text stays as
  // it was.
  EXPECT_FALSE(PatchSettingsElement(&selfClosing, kTrack, "w:trackRevisions", kTrackOn, true));
  EXPECT_EQ(selfClosing, "<w:settings/>");
  // Text that cannot be tokenised: refused either way, even a removal.
  for (const std::string& refused : {Settings("<!-- <w:trackRevisions/>"), Settings("<w:zoom></w:zom>")}) {
    // The search itself fails on these texts, which returns false before either branch edits the
    // text.
    for (bool set : {true, false}) {
      std::string text = refused;
      EXPECT_FALSE(PatchSettingsElement(&text, kTrack, "w:trackRevisions", kTrackOn, set)) << refused;
      EXPECT_EQ(text, refused);
    }
  }
  // Another root: nothing is on, nothing can be inserted.
  std::string other = "<w:document><w:trackRevisions/></w:document>";
  // The search for a settings root finds none and reports the element absent: a removal has
  // nothing to do and returns true, while an insertion fails for want of a root with content.
  EXPECT_TRUE(PatchSettingsElement(&other, kTrack, "w:trackRevisions", kTrackOn, false));
  EXPECT_FALSE(PatchSettingsElement(&other, kTrack, "w:trackRevisions", kTrackOn, true));
  EXPECT_EQ(other, "<w:document><w:trackRevisions/></w:document>");
}

TEST(SettingsPatcherTest, WordSettingsAreFoundAndWrittenByNamespace) {
  const std::string w = "\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
  // The strict URI counts as WordprocessingML here: the case below finds and removes the element
  // under it.
  const std::string strict = "\"http://purl.oclc.org/ooxml/wordprocessingml/main\"";
  struct Case {
    const char* label;
    std::string before;
    bool set;
    std::string after;
  } cases[] = {
      {"x: prefix: replaced in place under it",
       "<x:settings xmlns:x=" + w + "><x:zoom/><x:trackRevisions x:val=\"false\"/><x:x/></x:settings>", true,
       "<x:settings xmlns:x=" + w + "><x:zoom/><x:trackRevisions x:val=\"true\"/><x:x/></x:settings>"},
      {"x: prefix: inserted in schema order", "<x:settings xmlns:x=" + w + "><x:zoom/><x:proofState/></x:settings>",
       true, "<x:settings xmlns:x=" + w + "><x:zoom/><x:trackRevisions x:val=\"true\"/><x:proofState/></x:settings>"},
      {"default namespace: w declared on the new element", "<settings xmlns=" + w + "><zoom/></settings>", true,
       "<settings xmlns=" + w + "><zoom/><w:trackRevisions xmlns:w=" + w + " w:val=\"true\"/></settings>"},
      {"strict namespace under w:", "<w:settings xmlns:w=" + strict + "><w:trackRevisions/></w:settings>", false,
       "<w:settings xmlns:w=" + strict + "></w:settings>"},
      {"declared on the element itself: removed",
       "<w:settings xmlns:w=" + w + "><y:trackRevisions xmlns:y=" + w + "/></w:settings>", false,
       "<w:settings xmlns:w=" + w + "></w:settings>"},
      {"same local name in another namespace stays; unlisted, it follows the new one",
       "<w:settings xmlns:w=" + w + "><o:trackRevisions xmlns:o=\"urn:o\"/></w:settings>", true,
       "<w:settings xmlns:w=" + w +
           "><w:trackRevisions w:val=\"true\"/><o:trackRevisions xmlns:o=\"urn:o\"/>"
           "</w:settings>"},
      {"w: rebound inside a child does not hide the root's binding",
       "<w:settings xmlns:w=" + w + "><w:zoom xmlns:w=\"urn:x\"><w:trackRevisions/></w:zoom></w:settings>", true,
       "<w:settings xmlns:w=" + w +
           "><w:trackRevisions w:val=\"true\"/><w:zoom xmlns:w=\"urn:x\">"
           "<w:trackRevisions/></w:zoom></w:settings>"},
  };
  // In the default-namespace case no prefix is bound to WordprocessingML, so the new element
  // declares w itself. Its attribute needs that prefix, because a default namespace does not reach
  // attributes.
  for (const auto& c : cases) {
    std::string text = c.before;
    // In the rebinding case, zoom's name resolves under its own declaration to urn:x, making it
    // unlisted (999). The new element goes before zoom, and the inner trackRevisions is neither a
    // direct child nor in WordprocessingML.
    EXPECT_TRUE(PatchWordSettingsElement(&text, "trackRevisions", {{"val", "true"}}, c.set)) << c.label;
    EXPECT_EQ(text, c.after) << c.label;
  }
  // A root whose w: names another namespace is no settings root.
  std::string other = "<w:settings xmlns:w=\"urn:x\"><w:trackRevisions/></w:settings>";
  // The root's w: resolves to urn:x, so no settings root is found and the insertion fails
  // unchanged.
  EXPECT_FALSE(PatchWordSettingsElement(&other, "trackRevisions", {{"val", "true"}}, true));
  EXPECT_EQ(other, "<w:settings xmlns:w=\"urn:x\"><w:trackRevisions/></w:settings>");
}

// ------------------------------------------------------------ on packages

TEST_F(SettingsPackageTest, ProtectionUnderAnotherPrefixIsChangedInPlace) {
  const std::string w = "\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
  std::string path = Write("<x:settings xmlns:x=" + w +
                           "><x:zoom/><x:documentProtection x:edit=\"forms\" "
                           "x:enforcement=\"1\"/><x:defaultTabStop x:val=\"720\"/></x:settings>");
  // The protection element is found under the x: prefix and rewritten in place, keeping that
  // prefix and its place among the children.
  ASSERT_TRUE(SetDocumentProtection(path, "Read-only", ProtectionHash()));
  EXPECT_EQ(SettingsOf(path), "<x:settings xmlns:x=" + w +
                                  "><x:zoom/><x:documentProtection x:edit=\"readOnly\" x:enforcement=\"1\"/>"
                                  "<x:defaultTabStop x:val=\"720\"/></x:settings>");
  // trackRevisions (320) goes after zoom (30) and before documentProtection (350). Turning
  // protection off then removes the protection element, leaving the switch next to defaultTabStop.
  ASSERT_TRUE(SetSettingsSwitch(path, "trackRevisions", true));
  ASSERT_TRUE(SetDocumentProtection(path, "No protection", ProtectionHash()));
  EXPECT_EQ(SettingsOf(path), "<x:settings xmlns:x=" + w +
                                  "><x:zoom/><x:trackRevisions x:val=\"true\"/><x:defaultTabStop x:val=\"720\"/>"
                                  "</x:settings>");
}

TEST_F(SettingsPackageTest, SwitchOnAndOff) {
  const std::string before = Settings("\n  <w:zoom w:percent=\"100\"/>\n  <w:proofState w:spelling=\"clean\"/>\n");
  std::string path = Write(before);
  // linkStyles (260) follows zoom (30) and comes before the unlisted proofState. The insertion
  // goes at the start of that child's tag, so the whitespace before it stays in front of the new
  // element.
  ASSERT_TRUE(SetSettingsSwitch(path, "linkStyles", true));
  EXPECT_EQ(SettingsOf(path), Settings("\n  <w:zoom w:percent=\"100\"/>\n  <w:linkStyles w:val=\"true\"/>"
                                       "<w:proofState w:spelling=\"clean\"/>\n"));
  ASSERT_TRUE(SetSettingsSwitch(path, "linkStyles", false));
  EXPECT_EQ(SettingsOf(path), Settings("\n  <w:zoom w:percent=\"100\"/>\n  <w:proofState w:spelling=\"clean\"/>\n"));
  // Turning off an absent switch still succeeds (and rewrites).
  EXPECT_TRUE(SetSettingsSwitch(path, "linkStyles", false));
  // The removal finds nothing, so the staged text equals the one read.
  EXPECT_EQ(SettingsOf(path), before);
}

TEST_F(SettingsPackageTest, AnonymisationChangesBothInOneRewrite) {
  std::string path =
      Write(Settings("<w:zoom/><w:removePersonalInformation/><w:removeDateAndTime w:val=\"1\"/>"
                     "<w:defaultTabStop w:val=\"720\"/>"));
  // A removal ignores the value, so the element with val "1" goes like the one without.
  ASSERT_TRUE(SetAnonymisation(path, false, false));
  EXPECT_EQ(SettingsOf(path), Settings("<w:zoom/><w:defaultTabStop w:val=\"720\"/>"));
  // removePersonalInformation (40) goes before defaultTabStop (390). removeDateAndTime (50) is
  // placed after it in the same text, since the walk passes the just-inserted element.
  ASSERT_TRUE(SetAnonymisation(path, true, true));
  EXPECT_EQ(SettingsOf(path), Settings("<w:zoom/><w:removePersonalInformation w:val=\"true\"/>"
                                       "<w:removeDateAndTime w:val=\"true\"/><w:defaultTabStop w:val=\"720\"/>"));
  // One element is removed and the other inserted between zoom and defaultTabStop, both in one
  // staged text.
  ASSERT_TRUE(SetAnonymisation(path, false, true));
  EXPECT_EQ(SettingsOf(path), Settings("<w:zoom/><w:removeDateAndTime w:val=\"true\"/>"
                                       "<w:defaultTabStop w:val=\"720\"/>"));
}

TEST_F(SettingsPackageTest, FailuresLeaveTheFileAlone) {
  // Self-closing root: an insertion fails, a removal succeeds unchanged.
  std::string path = Write("<w:settings/>");
  const std::string bytes = ReadFileBytes(path);
  EXPECT_FALSE(SetSettingsSwitch(path, "trackRevisions", true));
  // The first patch of the pair fails, so the second never runs and nothing is staged.
  EXPECT_FALSE(SetAnonymisation(path, true, false));
  EXPECT_EQ(ReadFileBytes(path), bytes);
  // A removal with no root content to search succeeds without changing the text.
  EXPECT_TRUE(SetSettingsSwitch(path, "trackRevisions", false));
  EXPECT_EQ(SettingsOf(path), "<w:settings/>");

  // No settings part, no package.
  std::string bare = dir_.File("bare.docx");
  ASSERT_TRUE(WriteDocx(bare, MinimalDocxEntries()));
  const std::string bareBytes = ReadFileBytes(bare);
  // Here the settings part would be new, and a patch that leaves its template unchanged is
  // refused, so even a removal returns false and writes nothing.
  EXPECT_FALSE(SetSettingsSwitch(bare, "trackRevisions", false));
  EXPECT_FALSE(SetAnonymisation(bare, false, false));
  EXPECT_EQ(ReadFileBytes(bare), bareBytes);
  // A file that does not exist cannot be opened as a package, so the change fails.
  EXPECT_FALSE(SetSettingsSwitch(dir_.File("missing.docx"), "trackRevisions", true));
}

}  // namespace
