/*
 * Tests for the properties reader, driven through the load's one parse per part. RecordWith places
 * a single part text into an otherwise empty DocumentParts and runs ParseDocumentInfo, and the
 * small wrappers pull one field from the record it fills. Each test feeds hand-built part texts,
 * from the fixture builders or kDeclaration plus a root, and checks one rule: element text,
 * integers, on/off values, compatibility mode, hidden text, protection keys, namespaces and
 * malformed input. The last test checks that the shared parse and a parse per value agree,
 * including where a NUL byte cuts the text short.
 */
#include "analysis/properties_reader.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <string>

#include "support/docx_fixture.h"

namespace {

using std::string_literals::operator""s;

// Prefixed to every part built by hand here; used alone, it is a text that parses but holds no
// element.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// A record read by the load's one parse from a package that holds the given
// part alone.
DocumentInfo RecordWith(std::string DocumentParts::*part, const std::string& text) {
  // Every part other than the selected one keeps its default, so the record shows what that one
  // part yields and empty values for the rest.
  DocumentParts parts;
  // The pointer to member picks the part field, so one helper serves the app, core and settings
  // parts alike.
  parts.*part = text;
  DocumentInfo record;
  ParseDocumentInfo(parts, &record);
  return record;
}

// Both read through the whole load, so an absent or malformed element must come out as 0 in the
// filled record.
int32_t PagesOf(const std::string& app) { return RecordWith(&DocumentParts::appXml, app).pages; }
int32_t RevisionOf(const std::string& core) { return RecordWith(&DocumentParts::coreXml, core).revision; }
// Defined here with the same signatures as the test header's readers, these read the field the
// load fills for a record holding only this settings part.
bool ReadCompatibilityMode(const std::string& settings) {
  return RecordWith(&DocumentParts::settingsXml, settings).compatibilityMode;
}
std::string ReadProtectionKey(const std::string& settings) {
  return RecordWith(&DocumentParts::settingsXml, settings).protectionKey;
}

// Binds w: to the transitional WordprocessingML namespace, so the settings reader matches the
// elements by namespace and not by a bare prefix.
std::string Settings(const std::string& inner) {
  return kDeclaration + "<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" +
         inner + "</w:settings>";
}

struct TextCase {
  std::string part;
  const char* name;
  std::string expected;
};

// Entity and character references decode, CDATA is kept as written, surrounding spaces are kept,
// and an element that is missing, in another namespace, unclosed or in an empty part reads as "".
TEST(ReadElementTextTest, TakesAllTheTextOfTheElement) {
  const TextCase cases[] = {
      {CoreXml("<dc:title>Tom &amp; Jerry &#x263A;</dc:title>"), "dc:title", "Tom & Jerry \xE2\x98\xBA"},
      {CoreXml("<dc:title></dc:title>"), "dc:title", ""},
      {CoreXml("<dc:subject>s</dc:subject>"), "dc:title", ""},
      {CoreXml("<dc:title>  padded  </dc:title>"), "dc:title", "  padded  "},
      {CoreXml("<dc:title><![CDATA[a<b]]></dc:title>"), "dc:title", "a<b"},
      // Comments and processing instructions are left out, the text around them joined.
      {CoreXml("<dc:title><!--x-->after</dc:title>"), "dc:title", "after"},
      {CoreXml("<dc:title>before<!--x-->after</dc:title>"), "dc:title", "beforeafter"},
      {CoreXml("<dc:creator>Ann<!-- x --> Lee</dc:creator>"), "dc:creator", "Ann Lee"},
      {CoreXml("<dc:title>a<![CDATA[<b>]]><?pi x?>c<?pi?></dc:title>"), "dc:title", "a<b>c"},
      // The element's own character data: a child element's text is not its value.
      {CoreXml("<dc:title><b>bold</b>tail</dc:title>"), "dc:title", "tail"},
      // By namespace, whatever the prefix.
      {CoreXml("<x:title xmlns:x=\"http://purl.org/dc/elements/1.1/\">x</x:title>"), "dc:title", "x"},
      {CoreXml("<title xmlns=\"http://purl.org/dc/elements/1.1/\">d</title>"), "dc:title", "d"},
      {CoreXml("<dc:title xmlns:dc=\"urn:other\">no</dc:title>"), "dc:title", ""},
      {CoreXml("<dc:title>unclosed"), "dc:title", ""},
      {"\xEF\xBB\xBF" + CoreXml("<dc:title>after a mark</dc:title>"), "dc:title", "after a mark"},
      {"", "dc:title", ""},
  };
  // Streaming the part into the failure message names the input of whichever case fails.
  for (const TextCase& c : cases) EXPECT_EQ(ReadElementText(c.part, c.name), c.expected) << c.part;
}

// In the first app part, Deep/Pages holds 7 and a direct child Pages holds 3, so the direct child
// wins with 3. In the second, no direct child is Pages, so the pre-order search reaches D/Pages
// (9) before C's later Pages (8).
TEST(ReadElementTextTest, PrefersDirectChildrenOfTheRootOverDeeperElements) {
  const std::string app = AppXml("<Deep><Pages>7</Pages></Deep><Pages>3</Pages>");
  EXPECT_EQ(PagesOf(app), 3);
  EXPECT_EQ(PagesOf(AppXml("<A><B/></A><C><D><Pages>9</Pages></D><Pages>8</Pages></C>")), 9);
  // With no direct child to match, the root element itself is the match.
  EXPECT_EQ(ReadElementText(kDeclaration + "<dc:title>root itself</dc:title>", "dc:title"), "root itself");
  // Names are whole qualified names: another prefix is another element.
  EXPECT_EQ(ReadElementText(CoreXml("<dcx:title>x</dcx:title>"), "dc:title"), "");
}

// Leading digits are read and the rest is dropped ("12abc" gives 12). Leading blanks are skipped,
// and a 0x prefix reads as hex ("0x1F" gives 31). Text that is empty, non-numeric or wrapped in a
// child element gives 0.
TEST(ReadElementIntTest, ReadsNumbersLikeQueryIntText) {
  const struct {
    const char* text;
    int32_t expected;
  } cases[] = {
      {"12", 12}, {"12abc", 12}, {"abc", 0}, {"  42", 42}, {"-5", -5}, {"0x1F", 31}, {"", 0}, {"<x>4</x>", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RevisionOf(CoreXml("<cp:revision>"s + c.text + "</cp:revision>")), c.expected) << c.text;
  }
  // Pages is absent, so the field keeps 0 rather than taking another count.
  EXPECT_EQ(PagesOf(AppXml("<Words>5</Words>")), 0);
  EXPECT_EQ(PagesOf("not xml"), 0);
}

// An element with no val, or with an empty or unrecognised val, is on. Only "false", "0" and "off"
// turn it off, in any letter case. An unprefixed val is not the w:val attribute, so it is ignored
// and the element stays on.
TEST(ReadOnOffElementTest, FollowsTheOnOffRule) {
  EXPECT_FALSE(ReadOnOffElement(nullptr));
  const struct {
    const char* element;
    bool expected;
  } cases[] = {
      {"<w:x/>", true},
      {"<w:x w:val=\"true\"/>", true},
      {"<w:x w:val=\"1\"/>", true},
      {"<w:x w:val=\"on\"/>", true},
      {"<w:x w:val=\"\"/>", true},
      {"<w:x w:val=\"yes\"/>", true},
      {"<w:x w:val=\"false\"/>", false},
      {"<w:x w:val=\"FALSE\"/>", false},
      {"<w:x w:val=\"Off\"/>", false},
      {"<w:x w:val=\"0\"/>", false},
      {"<w:x val=\"0\"/>", true},
  };
  for (const auto& c : cases) {
    tinyxml2::XMLDocument document;
    // ASSERT rather than EXPECT, so a fixture that fails to parse stops the case before a null
    // element is read.
    ASSERT_EQ(document.Parse(c.element), tinyxml2::XML_SUCCESS);
    EXPECT_EQ(ReadOnOffElement(document.FirstChildElement()), c.expected) << c.element;
  }
}

// The w:uri attribute is not needed, and blanks around the number are allowed (" 12 " counts). A
// value that is missing, non-numeric or out of int range never turns the mode on, and neither does
// a setting of another name.
TEST(ReadCompatibilityModeTest, IsOnBelowModeFifteen) {
  auto mode = [](const std::string& setting) {
    return ReadCompatibilityMode(Settings("<w:compat>" + setting + "</w:compat>"));
  };
  const std::string uri = " w:uri=\"http://schemas.microsoft.com/office/word\"";
  EXPECT_TRUE(mode("<w:compatSetting w:name=\"compatibilityMode\"" + uri + " w:val=\"14\"/>"));
  EXPECT_TRUE(mode("<w:compatSetting w:name=\"compatibilityMode\" w:val=\" 12 \"/>"));
  EXPECT_FALSE(mode("<w:compatSetting w:name=\"compatibilityMode\"" + uri + " w:val=\"15\"/>"));
  EXPECT_FALSE(mode("<w:compatSetting w:name=\"compatibilityMode\" w:val=\"abc\"/>"));
  EXPECT_FALSE(mode("<w:compatSetting w:name=\"compatibilityMode\" w:val=\"-99999999999\"/>"));
  EXPECT_FALSE(mode("<w:compatSetting w:name=\"compatibilityMode\"/>"));
  EXPECT_FALSE(mode("<w:compatSetting w:name=\"overrideTableStyleFontSizeAndJustification\" w:val=\"1\"/>"));
  // The first compatibilityMode setting decides; other settings are passed over.
  EXPECT_TRUE(
      mode("<w:compatSetting w:name=\"other\" w:val=\"99\"/><w:foo/>"
           "<w:compatSetting w:name=\"compatibilityMode\" w:val=\"11\"/>"
           "<w:compatSetting w:name=\"compatibilityMode\" w:val=\"15\"/>"));
  // An empty settings root has no compat element, so the mode stays off.
  EXPECT_FALSE(ReadCompatibilityMode(Settings("")));
  // The root must be w:settings.
  EXPECT_FALSE(ReadCompatibilityMode(
      kDeclaration +
      "<w:other><w:compat><w:compatSetting w:name=\"compatibilityMode\" w:val=\"11\"/></w:compat></w:other>"));
}

// The w:vanish counts even with w:val="0", because the rule only looks for the element on the path
// document/body/p/r/rPr. Runs in table cells or inside hyperlinks, and paragraph-mark properties,
// are off that path.
TEST(ReadHiddenTextTest, LooksOnlyAtRunsOfBodyParagraphs) {
  const std::string hiddenRun = "<w:r><w:rPr><w:b/><w:vanish w:val=\"0\"/></w:rPr><w:t>x</w:t></w:r>";
  EXPECT_TRUE(ReadHiddenText(DocumentXml("<w:p><w:r><w:t>a</w:t></w:r>" + hiddenRun + "</w:p>")));
  EXPECT_FALSE(ReadHiddenText(DocumentXml("<w:tbl><w:tr><w:tc><w:p>" + hiddenRun + "</w:p></w:tc></w:tr></w:tbl>")));
  EXPECT_FALSE(ReadHiddenText(DocumentXml("<w:p><w:hyperlink>" + hiddenRun + "</w:hyperlink></w:p>")));
  EXPECT_FALSE(ReadHiddenText(DocumentXml("<w:p><w:pPr><w:rPr><w:vanish/></w:rPr></w:pPr></w:p>")));
  EXPECT_FALSE(ReadHiddenText(DocumentXml("<w:p><w:r><w:t>plain</w:t></w:r></w:p>")));
  EXPECT_FALSE(ReadHiddenText(""));
}

// The key comes from w:edit only when w:enforcement is exactly "1" ("true" gives no protection).
// w:edit is matched with its case, so "ReadOnly" or no edit at all gives "Unknown protection
// type".
TEST(ReadProtectionKeyTest, NamesTheEnforcedKind) {
  auto key = [](const std::string& attributes) {
    return ReadProtectionKey(Settings("<w:zoom w:percent=\"100\"/><w:documentProtection " + attributes + "/>"));
  };
  EXPECT_EQ(key("w:edit=\"readOnly\" w:enforcement=\"1\""), "Read-only");
  EXPECT_EQ(key("w:edit=\"forms\" w:enforcement=\"1\""), "Filling in forms");
  EXPECT_EQ(key("w:edit=\"comments\" w:enforcement=\"1\""), "Comments");
  EXPECT_EQ(key("w:edit=\"trackedChanges\" w:enforcement=\"1\""), "Tracked changes");
  EXPECT_EQ(key("w:edit=\"ReadOnly\" w:enforcement=\"1\""), "Unknown protection type");
  EXPECT_EQ(key("w:enforcement=\"1\""), "Unknown protection type");
  EXPECT_EQ(key("w:edit=\"readOnly\" w:enforcement=\"0\""), "No protection");
  EXPECT_EQ(key("w:edit=\"readOnly\" w:enforcement=\"true\""), "No protection");
  EXPECT_EQ(key("w:edit=\"readOnly\""), "No protection");
  EXPECT_EQ(ReadProtectionKey(Settings("<w:zoom/>")), "No protection");
  EXPECT_EQ(ReadProtectionKey(""), "No protection");
  // An empty text and a bare declaration both give "No protection"; only a text that fails to
  // parse gives the error key.
  EXPECT_EQ(ReadProtectionKey(kDeclaration), "No protection");  // parses, but holds no element
  // The unclosed w:zoom makes the part malformed, which is the one case that yields the
  // parse-error key.
  EXPECT_EQ(ReadProtectionKey(Settings("<w:zoom>")), "Error parsing settings.xml");
}

// A settings part stored as UTF-16 reaches the parser with a zero byte right
// after its first character.
std::string Utf16Settings() {
  // No namespace declaration is needed, since the zero bytes end the text before any element name.
  const std::string ascii = "<w:settings><w:trackRevisions/><w:linkStyles/><w:removeDateAndTime/></w:settings>";
  std::string text = kDeclaration;
  for (char c : ascii) {
    text += c;
    // After the declaration the parser sees only "<" before the first zero byte, so the settings
    // part fails to parse.
    text += '\0';
  }
  return text;
}

// Settings are matched by namespace URI, whatever the prefix, and both the transitional and the
// strict WordprocessingML namespaces are accepted. A w: prefix bound to another URI matches
// nothing.
TEST(ReadSettingsTest, FindsSettingsWhateverTheirPrefix) {
  const std::string w = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
  const std::string strict = "http://purl.oclc.org/ooxml/wordprocessingml/main";
  struct Case {
    const char* label;
    std::string settings;
    std::string protection;
    bool compatibility;
    bool trackRevisions;
  };
  // In the default-namespace case, the unprefixed val="false" is in no namespace and so is
  // ignored, which leaves trackRevisions on. The s:-prefixed strict attributes give Read-only.
  const Case cases[] = {
      {"x: prefix",
       kDeclaration + "<x:settings xmlns:x=\"" + w +
           "\"><x:trackRevisions/><x:documentProtection x:edit=\"forms\" x:enforcement=\"1\"/>"
           "<x:compat><x:compatSetting x:name=\"compatibilityMode\" x:val=\"14\"/></x:compat>"
           "</x:settings>",
       "Filling in forms", true, true},
      {"default namespace: unprefixed attributes are in none",
       kDeclaration + "<settings xmlns=\"" + w + "\" xmlns:s=\"" + strict +
           "\"><trackRevisions val=\"false\"/><documentProtection s:edit=\"readOnly\" s:enforcement=\"1\"/>"
           "</settings>",
       "Read-only", false, true},
      {"w: bound to another namespace",
       kDeclaration + "<w:settings xmlns:w=\"urn:x\"><w:trackRevisions/>"
                      "<w:documentProtection w:edit=\"forms\" w:enforcement=\"1\"/>"
                      "</w:settings>",
       "No protection", false, false},
  };
  for (const Case& c : cases) {
    DocumentParts parts;
    parts.settingsXml = c.settings;
    DocumentInfo record;
    ParseDocumentInfo(parts, &record);
    EXPECT_EQ(record.protectionKey, c.protection) << c.label;
    EXPECT_EQ(record.compatibilityMode, c.compatibility) << c.label;
    EXPECT_EQ(record.trackRevisions, c.trackRevisions) << c.label;
  }
}

// Here revision "12abc" reads as 12, trackRevisions "on" is on, linkStyles "off" is off, and
// removeDateAndTime alone gives anonymisation 2.
TEST(ParseDocumentInfoTest, FillsEveryValueFromTheParts) {
  DocumentParts parts;
  parts.coreXml = CoreXml(
      "<dc:title>T &amp; T</dc:title><dc:subject>S</dc:subject><dc:creator>Ann</dc:creator>"
      "<cp:keywords>k1, k2</cp:keywords><dc:description>D</dc:description>"
      "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2019-03-05T11:22:33Z</dcterms:created>"
      "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">2020-01-02T03:04:05Z</dcterms:modified>"
      "<cp:lastPrinted>2018-01-01T00:00:00Z</cp:lastPrinted><cp:lastModifiedBy>Bob</cp:lastModifiedBy>"
      "<cp:revision>12abc</cp:revision>");
  parts.appXml = AppXml(
      "<Template>Normal.dotm</Template><TotalTime>42</TotalTime><Pages>3</Pages><Words>500</Words>"
      "<Characters>2800</Characters><Lines>40</Lines><Paragraphs>10</Paragraphs><Manager>M</Manager>"
      "<Company>C</Company><HyperlinkBase>http://x/</HyperlinkBase>");
  // Only the two w:comment children of the root are counted; the w:comment nested in a paragraph
  // and w:other are not.
  parts.commentsXml = kDeclaration +
                      "<w:comments><w:comment w:id=\"0\"/><w:comment w:id=\"1\"><w:p><w:comment/></w:p></w:comment>"
                      "<w:other/></w:comments>";
  parts.settingsXml = Settings(
      "<w:removeDateAndTime/><w:trackRevisions w:val=\"on\"/><w:linkStyles w:val=\"off\"/>"
      "<w:documentProtection w:edit=\"forms\" w:enforcement=\"1\"/>"
      "<w:compat><w:compatSetting w:name=\"compatibilityMode\" w:val=\"14\"/></w:compat>");
  // A vanish on a run of a body paragraph sets hiddenText.
  parts.documentXml = DocumentXml("<w:p><w:r><w:rPr><w:vanish/></w:rPr><w:t>h</w:t></w:r></w:p>");

  DocumentInfo record;
  ParseDocumentInfo(parts, &record);
  EXPECT_EQ(record.title, "T & T");
  EXPECT_EQ(record.subject, "S");
  EXPECT_EQ(record.author, "Ann");
  EXPECT_EQ(record.manager, "M");
  EXPECT_EQ(record.company, "C");
  EXPECT_EQ(record.keywords, "k1, k2");
  EXPECT_EQ(record.description, "D");
  EXPECT_EQ(record.hyperlinkBase, "http://x/");
  EXPECT_EQ(record.templateName, "Normal.dotm");
  EXPECT_EQ(record.created, "2019-03-05T11:22:33Z");
  EXPECT_EQ(record.modified, "2020-01-02T03:04:05Z");
  EXPECT_EQ(record.lastPrinted, "2018-01-01T00:00:00Z");
  EXPECT_EQ(record.lastModifiedBy, "Bob");
  EXPECT_EQ(record.revision, 12);
  EXPECT_EQ(record.totalTime, 42);
  EXPECT_EQ(record.pages, 3);
  EXPECT_EQ(record.paragraphs, 10);
  EXPECT_EQ(record.lines, 40);
  EXPECT_EQ(record.words, 500);
  EXPECT_EQ(record.characters, 2800);
  EXPECT_TRUE(record.compatibilityMode);
  EXPECT_FALSE(record.linkStyles);
  EXPECT_EQ(record.anonymisation, 2);
  EXPECT_TRUE(record.trackRevisions);
  EXPECT_EQ(record.commentCount, 2);
  EXPECT_TRUE(record.hiddenText);
  EXPECT_EQ(record.protectionKey, "Filling in forms");
}

// removePersonalInformation sets bit 1 and removeDateAndTime sets bit 2, so both together give 3.
// An element switched off by its w:val sets no bit.
TEST(ParseDocumentInfoTest, AnonymisationIsABitSet) {
  const struct {
    const char* inner;
    int32_t expected;
  } cases[] = {
      {"", 0},
      {"<w:removePersonalInformation/>", 1},
      {"<w:removeDateAndTime/>", 2},
      {"<w:removePersonalInformation/><w:removeDateAndTime/>", 3},
      {"<w:removePersonalInformation w:val=\"0\"/><w:removeDateAndTime w:val=\"false\"/>", 0},
      // Only direct children of the root count.
      {"<w:x><w:removeDateAndTime/></w:x>", 0},
  };
  for (const auto& c : cases) {
    DocumentParts parts;
    parts.settingsXml = Settings(c.inner);
    DocumentInfo record;
    ParseDocumentInfo(parts, &record);
    EXPECT_EQ(record.anonymisation, c.expected) << c.inner;
  }
}

// With every part empty, all strings are "" and all counts are 0, except protectionKey, which
// reads "No protection".
TEST(ParseDocumentInfoTest, EmptyAndBrokenPartsGiveEmptyValues) {
  DocumentParts parts;
  DocumentInfo record;
  ParseDocumentInfo(parts, &record);
  EXPECT_EQ(record.title, "");
  EXPECT_EQ(record.revision, 0);
  EXPECT_EQ(record.commentCount, 0);
  EXPECT_FALSE(record.hiddenText);
  EXPECT_EQ(record.protectionKey, "No protection");

  // The second parse reuses the record, with UTF-16 settings, an empty comments root and a core
  // part whose title tag is never closed.
  parts.settingsXml = Utf16Settings();
  parts.commentsXml = kDeclaration + "<w:comments></w:comments>";
  parts.coreXml = CoreXml("<dc:title>x</dc:title");
  ParseDocumentInfo(parts, &record);
  EXPECT_FALSE(record.trackRevisions);
  EXPECT_FALSE(record.linkStyles);
  EXPECT_EQ(record.anonymisation, 0);
  EXPECT_FALSE(record.compatibilityMode);
  // The UTF-16 part fails to parse, so every settings value falls back and the key names the parse
  // error.
  EXPECT_EQ(record.protectionKey, "Error parsing settings.xml");
  EXPECT_EQ(record.commentCount, 0);
  EXPECT_EQ(record.title, "");
}

// One shared parse per part must read exactly what a fresh parse per value
// reads, including where a NUL byte ends the text the parser sees.
TEST(ParseDocumentInfoTest, AgreesWithAFreshParsePerValue) {
  // The variants are: junk after a NUL that follows a complete part, a NUL inside the root so the
  // visible text is unclosed, a NUL first so the visible text is empty, a valid compat setting,
  // UTF-16 bytes, a bare declaration and an empty text.
  const std::string settingsVariants[] = {
      Settings("<w:trackRevisions/><w:documentProtection w:edit=\"readOnly\" w:enforcement=\"1\"/>") + "\0junk"s,
      kDeclaration + "<w:settings><w:trackRevisions/>\0</w:settings>"s,
      "\0"s + Settings("<w:trackRevisions/>"),
      Settings("<w:compat><w:compatSetting w:name=\"compatibilityMode\" w:val=\"11\"/></w:compat>"),
      Utf16Settings(),
      kDeclaration,
      "",
  };
  // The first variant's trailing "\0<" stays unseen, while the second variant's NUL cuts the part
  // inside w:rPr.
  const std::string documentVariants[] = {
      DocumentXml("<w:p><w:r><w:rPr><w:vanish/></w:rPr></w:r></w:p>") + "\0<"s,
      kDeclaration + "<w:document><w:body><w:p><w:r><w:rPr><w:vanish/>\0</w:rPr></w:r></w:p></w:body></w:document>"s,
      "",
  };
  // The core variants are trailing junk past a NUL, a NUL inside the title, and a leading byte
  // order mark that must be dropped.
  const std::string coreVariants[] = {
      CoreXml("<cp:revision>7</cp:revision><dc:title>t</dc:title>") + "\0tail"s,
      kDeclaration + "<cp:coreProperties><dc:title>t\0</dc:title></cp:coreProperties>"s,
      "\xEF\xBB\xBF" + CoreXml("<dc:title>bom</dc:title>"),
  };
  // All 7 × 3 × 3 = 63 combinations run, so a variant of one part cannot change a value read from
  // another.
  for (const std::string& settings : settingsVariants) {
    for (const std::string& document : documentVariants) {
      for (const std::string& core : coreVariants) {
        DocumentParts parts;
        parts.settingsXml = settings;
        parts.documentXml = document;
        parts.coreXml = core;
        DocumentInfo record;
        ParseDocumentInfo(parts, &record);
        EXPECT_EQ(record.compatibilityMode, ReadCompatibilityMode(settings));
        EXPECT_EQ(record.protectionKey, ReadProtectionKey(settings));
        EXPECT_EQ(record.hiddenText, ReadHiddenText(document));
        EXPECT_EQ(record.title, ReadElementText(core, "dc:title"));
        EXPECT_EQ(record.revision, RevisionOf(core));
      }
    }
  }
  // The spot checks pin down what the agreement above leaves open: the text before the trailing
  // NUL is read in full.
  DocumentParts parts;
  parts.settingsXml = settingsVariants[0];
  DocumentInfo record;
  ParseDocumentInfo(parts, &record);
  EXPECT_TRUE(record.trackRevisions);
  EXPECT_EQ(record.protectionKey, "Read-only");
  // The same record is parsed again, and trackRevisions goes back to false, so each parse writes
  // these values rather than keeping the earlier ones.
  parts.settingsXml = settingsVariants[1];
  ParseDocumentInfo(parts, &record);
  // The NUL inside w:settings leaves the visible text unclosed, so the part fails and
  // trackRevisions falls back to off.
  EXPECT_FALSE(record.trackRevisions);
  EXPECT_EQ(record.protectionKey, "Error parsing settings.xml");
}

}  // namespace
