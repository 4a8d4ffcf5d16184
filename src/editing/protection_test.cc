/*
 * Checks the protection code at two levels. Pure functions are compared with fixed check values,
 * the hash with a fixed counting salt so its output is repeatable, and salts drawn by
 * ComputeProtectionHash are checked for size and difference. The fixture tests write a settings
 * part into a package, change it through SetDocumentProtection and compare the whole settings text
 * afterwards, including that refused requests leave the file's bytes untouched.
 */
#include "editing/protection.h"

#include <gtest/gtest.h>

#include "package/package_reader.h"
#include "support/document_edits.h"
#include "support/docx_fixture.h"
#include "support/settings_test_fixture.h"

namespace {

// Bytes 0 to 15, so its base64 form is known and hashing with it repeats across runs.
const unsigned char kCountingSalt[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

TEST(ProtectionTest, LegacyKeyCheckValues) {
  // Fixed check values for the legacy key; an empty password maps to 0.
  EXPECT_EQ(ComputeLegacyPasswordKey(u"Example"), 0x64CEED7Eu);
  EXPECT_EQ(ComputeLegacyPasswordKey(u"34579"), 0x0005CB00u);
  EXPECT_EQ(ComputeLegacyPasswordKey(u""), 0u);
  // Only the first 15 units count.
  EXPECT_EQ(ComputeLegacyPasswordKey(u"0123456789abcdeXYZ"), ComputeLegacyPasswordKey(u"0123456789abcde"));
  // A 14-unit password must differ from the 15-unit one, so the cut happens at 15 and not before.
  EXPECT_NE(ComputeLegacyPasswordKey(u"0123456789abcd"), ComputeLegacyPasswordKey(u"0123456789abcde"));
  // A unit whose low byte is 0 contributes its high byte.
  EXPECT_EQ(ComputeLegacyPasswordKey(u"\u0100"), ComputeLegacyPasswordKey(u"\u0001"));
}

TEST(ProtectionTest, Base64) {
  const std::string in = "foobar";
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(in.data());
  const char* expected[] = {"", "Zg==", "Zm8=", "Zm9v", "Zm9vYg==", "Zm9vYmE=", "Zm9vYmFy"};
  // Prefixes of length 0 to 6 cover both remainder cases and full groups, each twice.
  for (size_t n = 0; n <= in.size(); ++n) EXPECT_EQ(EncodeBase64(bytes, n), expected[n]) << n;
  EXPECT_EQ(EncodeBase64(kCountingSalt, 16), "AAECAwQFBgcICQoLDA0ODw==");
}

TEST(ProtectionTest, IteratedHashCheckValues) {
  // The salt is fixed, so these expected strings pin down the whole hashing chain, key text and
  // 100000 rounds included.
  ProtectionHash example = ComputeProtectionHashWithSalt(u"Example", kCountingSalt);
  EXPECT_EQ(example.hash, "zSViQTZZkgb6lsOMrmMptQGwJQFzgT20w2v9BTDj/fEq0fzZU/xgF9/oXKRxzRAF1Ce9k7x77MgJpsvdFf0eCA==");
  EXPECT_EQ(example.salt, "AAECAwQFBgcICQoLDA0ODw==");

  // Over 15 units with non-ASCII letters: exercises the cut and the high-byte-free units.
  ProtectionHash longer = ComputeProtectionHashWithSalt(u"p\u00E4ssw\u00F6rd-longer-than-15-units", kCountingSalt);
  EXPECT_EQ(longer.hash, "WgDybt/zibNciwGTeOVOQN8aOMLAe1dubRpBl2B+g1+5AFM+Odqcgfp0bVKSwOntOvOsO+zVlpdSfTldHVzmiw==");

  ProtectionHash empty = ComputeProtectionHashWithSalt(u"", kCountingSalt);
  EXPECT_TRUE(empty.hash.empty());
  EXPECT_TRUE(empty.salt.empty());
}

TEST(ProtectionTest, EveryHashGetsAFreshSalt) {
  ProtectionHash first;
  ProtectionHash second;
  ASSERT_TRUE(ComputeProtectionHash(u"secret", &first));
  ASSERT_TRUE(ComputeProtectionHash(u"secret", &second));
  // 24 is 4 times the 6 groups started by 16 bytes; 88 is 4 times the 22 groups started by 64
  // bytes.
  EXPECT_EQ(first.salt.size(), 24u);
  EXPECT_EQ(first.hash.size(), 88u);
  // Same password, different random salts, so both salt and hash must differ.
  EXPECT_NE(first.salt, second.salt);
  EXPECT_NE(first.hash, second.hash);

  ProtectionHash none;
  // An empty password succeeds with an empty hash rather than failing.
  ASSERT_TRUE(ComputeProtectionHash(u"", &none));
  EXPECT_TRUE(none.hash.empty());
}

TEST(ProtectionTest, ElementText) {
  EXPECT_EQ(BuildProtectionElement("readOnly", ProtectionHash()),
            "<w:documentProtection w:edit=\"readOnly\" w:enforcement=\"1\"/>");
  ProtectionHash hash;
  // Base64 characters must pass the attribute escaping unchanged.
  hash.hash = "H+/=";
  hash.salt = "S==";
  EXPECT_EQ(BuildProtectionElement("comments", hash),
            "<w:documentProtection w:edit=\"comments\" w:enforcement=\"1\" w:cryptProviderType=\"rsaAES\" "
            "w:cryptAlgorithmClass=\"hash\" w:cryptAlgorithmType=\"typeAny\" w:cryptAlgorithmSid=\"14\" "
            "w:cryptSpinCount=\"100000\" w:hash=\"H+/=\" w:salt=\"S==\"/>");
}

// ------------------------------------------------------------ on packages

const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">\r\n";
// Wraps element text in the settings root with the fixed head.
std::string Settings(const std::string& inner) { return kHead + inner + "</w:settings>"; }

using ProtectionPackageTest = SettingsPackageTest;

// One file goes through insert, replace with a hashed kind, remove, and a second remove that finds
// nothing.
TEST_F(ProtectionPackageTest, WritesReplacesAndRemoves) {
  const std::string zoom = "  <w:zoom w:percent=\"100\"/>\r\n  ";
  const std::string rest = "<w:proofState w:spelling=\"clean\"/>\r\n  <w:defaultTabStop w:val=\"720\"/>\r\n";
  std::string path = Write(Settings(zoom + rest));

  // Inserted after the zoom element, before the unlisted proofState.
  ASSERT_TRUE(SetDocumentProtection(path, "Read-only", ProtectionHash()));
  EXPECT_EQ(SettingsOf(path),
            Settings(zoom + "<w:documentProtection w:edit=\"readOnly\" w:enforcement=\"1\"/>" + rest));

  // A change of kind replaces the element in place.
  ProtectionHash hash;
  ASSERT_TRUE(ComputeProtectionHash(u"pw", &hash));
  ASSERT_TRUE(SetDocumentProtection(path, "Tracked changes", hash));
  // The hash has a random salt, so the expected text is rebuilt from the same hash.
  EXPECT_EQ(SettingsOf(path), Settings(zoom + BuildProtectionElement("trackedChanges", hash) + rest));

  ASSERT_TRUE(SetDocumentProtection(path, "No protection", ProtectionHash()));
  EXPECT_EQ(SettingsOf(path), Settings(zoom + rest));

  // Removing absent protection still succeeds.
  EXPECT_TRUE(SetDocumentProtection(path, "No protection", ProtectionHash()));
  EXPECT_EQ(SettingsOf(path), Settings(zoom + rest));
}

TEST_F(ProtectionPackageTest, EveryKindHasItsEditValue) {
  const struct {
    const char* kind;
    const char* edit;
  } kinds[] = {{"Read-only", "readOnly"},
               {"Filling in forms", "forms"},
               {"Comments", "comments"},
               {"Tracked changes", "trackedChanges"}};
  // The starting element carries a foreign crypt attribute and no enforcement; every set must
  // replace it whole, leaving only edit and enforcement.
  std::string path = Write(Settings("<w:documentProtection w:edit=\"forms\" w:cryptAlgorithmSid=\"4\"/>"));
  for (const auto& k : kinds) {
    ASSERT_TRUE(SetDocumentProtection(path, k.kind, ProtectionHash())) << k.kind;
    EXPECT_EQ(SettingsOf(path),
              Settings(std::string("<w:documentProtection w:edit=\"") + k.edit + "\" w:enforcement=\"1\"/>"))
        << k.kind;
  }
}

TEST_F(ProtectionPackageTest, RefusalsLeaveTheFileAlone) {
  std::string path = Write(Settings("<w:zoom/>"));
  const std::string bytes = ReadFileBytes(path);
  // Lower case does not match the kind names, and the empty kind names none; both are refused
  // before anything is written.
  EXPECT_FALSE(SetDocumentProtection(path, "read-only", ProtectionHash()));
  EXPECT_FALSE(SetDocumentProtection(path, "", ProtectionHash()));
  EXPECT_EQ(ReadFileBytes(path), bytes);

  std::string selfClosing = dir_.File("self.docx");
  ASSERT_TRUE(WriteDocx(selfClosing, DocxWith({{"word/settings.xml", "<w:settings/>"}})));
  const std::string selfBytes = ReadFileBytes(selfClosing);
  // The test expects a self-closing settings root to be refused, with the file unchanged.
  EXPECT_FALSE(SetDocumentProtection(selfClosing, "Comments", ProtectionHash()));
  EXPECT_EQ(ReadFileBytes(selfClosing), selfBytes);

  std::string bare = dir_.File("bare.docx");
  ASSERT_TRUE(WriteDocx(bare, MinimalDocxEntries()));
  const std::string bareBytes = ReadFileBytes(bare);
  // A package without a settings part: removing protection would create the part only to hold
  // nothing, so it is refused.
  EXPECT_FALSE(SetDocumentProtection(bare, "No protection", ProtectionHash()));
  EXPECT_EQ(ReadFileBytes(bare), bareBytes);
}

}  // namespace
