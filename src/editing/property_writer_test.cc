/*
 * Table-driven checks of SetPartElementText on core and extended property part text. Each case
 * gives the entry name, the text before, the element name and value, and the text expected after.
 * The first two tables expect success with byte-exact results; the third expects failure with the
 * text left as it was. Core() wraps content in the same declaration and root start tag for both
 * texts, so only the spliced bytes can differ.
 */
#include "editing/property_writer.h"

#include <gtest/gtest.h>

namespace {

// Only these two entry names are property parts; the failure table also tries another.
const char kCore[] = "docProps/core.xml";
const char kApp[] = "docProps/app.xml";

// The CRLF after the declaration appears unchanged in both texts, so the splice must not touch it.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
// The root binds cp, dc, dcterms and xsi, so elements added in Core() cases reuse those prefixes
// without declaring them.
const std::string kCoreOpen =
    "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";

std::string Core(const std::string& inner) { return kDeclaration + kCoreOpen + inner + "</cp:coreProperties>"; }

// label names the case in failure output; the failure table leaves after empty and compares with
// before.
struct Case {
  const char* label;
  std::string entry;
  std::string before;
  std::string name;
  std::string value;
  std::string after;
};

// The start tag keeps its attributes and any blanks before the slash or bracket. The value is
// escaped as text: & < > become entities, quotes stay. An empty value empties the element rather
// than removing it. A missing element goes at the root's content end, after the newline already
// there. In an element nested in one of the same name, the outer one's whole content is replaced;
// one outside the root is never taken.
TEST(PropertyWriterTest, SplicesOnlyTheElement) {
  const Case cases[] = {
      {"existing element: only its content changes", kCore,
       Core("\n  <dc:title>Old</dc:title>\n  <dc:creator>Ann</dc:creator>\n"), "dc:title", "New",
       Core("\n  <dc:title>New</dc:title>\n  <dc:creator>Ann</dc:creator>\n")},
      {"value is escaped as text", kCore, Core("<dc:title>x</dc:title>"), "dc:title", "R&D <\"1\"> 'a'",
       Core("<dc:title>R&amp;D &lt;\"1\"&gt; 'a'</dc:title>")},
      {"attributes of the start tag stay", kCore,
       Core("<dcterms:created xsi:type=\"dcterms:W3CDTF\">2001-01-01T00:00:00Z</dcterms:created>"), "dcterms:created",
       "2020-02-03T04:05:06Z",
       Core("<dcterms:created xsi:type=\"dcterms:W3CDTF\">2020-02-03T04:05:06Z</dcterms:created>")},
      {"self-closing element gets content and an end tag", kCore, Core("<cp:keywords/>"), "cp:keywords", "a b",
       Core("<cp:keywords>a b</cp:keywords>")},
      {"blanks before the slash stay in the start tag", kCore, Core("<cp:keywords a=\"/\" \n/>"), "cp:keywords", "k",
       Core("<cp:keywords a=\"/\" \n>k</cp:keywords>")},
      {"empty value empties, never removes", kCore, Core("<dc:title>Old</dc:title>"), "dc:title", "",
       Core("<dc:title></dc:title>")},
      {"missing element goes before the root's end tag", kCore, Core("<dc:title>T</dc:title>\n"), "dc:subject", "S",
       Core("<dc:title>T</dc:title>\n<dc:subject>S</dc:subject>")},
      {"end tag with blanks before its bracket is found", kCore, Core("<dc:title>Old</dc:title >"), "dc:title", "New",
       Core("<dc:title>New</dc:title >")},
      {"nested at any depth", kApp, "<Properties><a><Company>X</Company></a></Properties>", "Company", "Y",
       "<Properties><a><Company>Y</Company></a></Properties>"},
      {"unprefixed core root; new element keeps its prefix", kCore,
       "<coreProperties xmlns:dc=\"http://purl.org/dc/elements/1.1/\"></coreProperties>", "dc:title", "T",
       "<coreProperties xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>T</dc:title></coreProperties>"},
      {"nested in one of the same name: the outer one's content", kApp,
       "<Properties><Company>a<Company>b</Company>c</Company ></Properties>", "Company", "Y",
       "<Properties><Company>Y</Company ></Properties>"},
      {"> in a quoted attribute value of the start tag", kApp,
       "<Properties><Company x=\"a>b\">A</Company></Properties>", "Company", "B",
       "<Properties><Company x=\"a>b\">B</Company></Properties>"},
      {"element outside the root is not taken", kApp, "<x><Company>A</Company></x><Properties></Properties>", "Company",
       "B", "<x><Company>A</Company></x><Properties><Company>B</Company></Properties>"},
  };
  for (const Case& c : cases) {
    std::string text = c.before;
    // Each case works on its own copy of the before text.
    EXPECT_TRUE(SetPartElementText(&text, c.entry, c.name, c.value)) << c.label;
    EXPECT_EQ(text, c.after) << c.label;
  }
}

// A missing element takes any prefix the root binds to its namespace, whatever its name, as with
// dcx. Without one, the conventional prefix is declared on the new element and the root stays as
// written. A prefix bound to another URI does not count: with dc bound to "u", a second dc:title
// is added with its own declaration. Under the extended namespace as default, an unprefixed
// element needs no declaration; an unknown prefix is written as given, with none.
TEST(PropertyWriterTest, NewElementsTakeABoundPrefixOrDeclareOne) {
  const std::string cp = "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\"";
  const std::string dc = "\"http://purl.org/dc/elements/1.1/\"";
  const std::string ep = "\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\"";
  const Case cases[] = {
      {"dc declared on the new element, the root untouched", kCore,
       "<cp:coreProperties\n " + cp + "></cp:coreProperties>", "dc:subject", "S",
       "<cp:coreProperties\n " + cp + "><dc:subject xmlns:dc=" + dc + ">S</dc:subject></cp:coreProperties>"},
      {"dcterms declared, no type attribute", kCore, "<cp:coreProperties " + cp + "></cp:coreProperties>",
       "dcterms:created", "2020-01-01T00:00:00Z",
       "<cp:coreProperties " + cp +
           "><dcterms:created xmlns:dcterms=\"http://purl.org/dc/terms/\">2020-01-01T00:00:00Z</dcterms:created>"
           "</cp:coreProperties>"},
      {"cp declared on the new element under an unprefixed root", kCore, "<coreProperties></coreProperties>",
       "cp:revision", "3",
       "<coreProperties><cp:revision "
       "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\">3</cp:revision>"
       "</coreProperties>"},
      {"blanks around = still bind", kCore, "<coreProperties xmlns:dc = " + dc + "></coreProperties>", "dc:title", "T",
       "<coreProperties xmlns:dc = " + dc + "><dc:title>T</dc:title></coreProperties>"},
      {"another prefix bound on the root is used", kCore, "<coreProperties xmlns:dcx=" + dc + "></coreProperties>",
       "dc:title", "T", "<coreProperties xmlns:dcx=" + dc + "><dcx:title>T</dcx:title></coreProperties>"},
      {"dc bound to another namespace: declared again on the element", kCore,
       "<coreProperties xmlns:dc=\"u\"><dc:title>x</dc:title></coreProperties>", "dc:title", "T",
       "<coreProperties xmlns:dc=\"u\"><dc:title>x</dc:title><dc:title xmlns:dc=" + dc +
           ">T</dc:title></coreProperties>"},
      {"unprefixed in the extended properties' default namespace", kApp, "<Properties xmlns=" + ep + "></Properties>",
       "Company", "C", "<Properties xmlns=" + ep + "><Company>C</Company></Properties>"},
      {"prefixed extended properties: the part's prefix", kApp, "<ep:Properties xmlns:ep=" + ep + "></ep:Properties>",
       "Company", "C", "<ep:Properties xmlns:ep=" + ep + "><ep:Company>C</ep:Company></ep:Properties>"},
      {"extended properties under a foreign default: declared", kApp,
       "<ep:Properties xmlns:ep=" + ep + " xmlns=\"urn:x\"></ep:Properties>", "Company", "C",
       "<ep:Properties xmlns:ep=" + ep + " xmlns=\"urn:x\"><ep:Company>C</ep:Company></ep:Properties>"},
      {"a self-closing element under another prefix gets its own end tag", kApp,
       "<ep:Properties xmlns:ep=" + ep + "><ep:Company/></ep:Properties>", "Company", "C",
       "<ep:Properties xmlns:ep=" + ep + "><ep:Company>C</ep:Company></ep:Properties>"},
      {"unknown prefix: no declaration", kCore, "<coreProperties></coreProperties>", "foo:bar", "v",
       "<coreProperties><foo:bar>v</foo:bar></coreProperties>"},
  };
  for (const Case& c : cases) {
    std::string text = c.before;
    EXPECT_TRUE(SetPartElementText(&text, c.entry, c.name, c.value)) << c.label;
    EXPECT_EQ(text, c.after) << c.label;
  }
}

// A root under an undeclared prefix or another namespace, a self-closing root, a root without end
// tag, an unterminated comment, a mismatched end tag or a non-property entry must all return
// false. The text is then compared with before, so no partial splice may remain.
TEST(PropertyWriterTest, FailsWithoutARootAndLeavesTheText) {
  const Case cases[] = {
      {"extended root under an undeclared prefix is not found", kApp,
       "<ep:Properties><Company>A</Company></ep:Properties>", "Company", "B", ""},
      {"core root in another namespace is not found", kCore,
       "<cp:coreProperties xmlns:cp=\"urn:cp\"><dc:title>x</dc:title></cp:coreProperties>", "dc:title", "T", ""},
      {"self-closing root", kCore, "<cp:coreProperties/>", "dc:title", "T", ""},
      {"root without end tag", kCore, "<cp:coreProperties><dc:title>x</dc:title>", "dc:title", "T", ""},
      {"unterminated comment before the element", kCore,
       "<cp:coreProperties><!-- <dc:title>x</dc:title><dc:title>y</dc:title></cp:coreProperties>", "dc:title", "T", ""},
      {"end tag that does not match", kApp, "<Properties><Company>x</Compan></Company></Properties>", "Company", "B",
       ""},
      {"other entry names are not property parts", "word/settings.xml", "<Properties></Properties>", "Company", "B",
       ""},
  };
  for (const Case& c : cases) {
    std::string text = c.before;
    EXPECT_FALSE(SetPartElementText(&text, c.entry, c.name, c.value)) << c.label;
    EXPECT_EQ(text, c.before) << c.label;
  }
}

}  // namespace
