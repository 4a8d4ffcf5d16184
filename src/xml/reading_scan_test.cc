#include "xml/reading_scan.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "support/corpus.h"
#include "support/corpus_entries.h"
#include "xml/xml_characters.h"

namespace {

// Attributes whose values the signatures show.
const char* const kShownAttributes[] = {"w:author", "w:originalAuthor", "a", "b", "w:ascii", "w:val"};

// The elements of the first root in document order, with depth and the shown
// attributes: once from the scan, once from tinyxml2's tree.
struct ScanResult {
  XmlScanOutcome outcome;
  std::string signature;
};

bool AppendStart(void* context, const XmlStartTag& tag) {
  std::string& out = *static_cast<std::string*>(context);
  out += std::to_string(tag.depth) + "<" + std::string(tag.name, tag.nameLength);
  for (const char* name : kShownAttributes) {
    std::string value;
    if (FindXmlAttribute(tag, name, &value)) out += std::string(" ") + name + "=[" + value + "]";
  }
  out += ">";
  return true;
}

void AppendEnd(void* context, int depth) { *static_cast<std::string*>(context) += "/" + std::to_string(depth); }

ScanResult Scan(const std::string& text) {
  ScanResult result;
  const XmlElementHandlers handlers{&result.signature, &AppendStart, &AppendEnd};
  result.outcome = ScanXmlElements(text, handlers);
  return result;
}

void AppendTree(const tinyxml2::XMLElement* element, int depth, std::string* out) {
  *out += std::to_string(depth) + "<" + element->Name();
  for (const char* name : kShownAttributes) {
    if (const char* value = element->Attribute(name)) *out += std::string(" ") + name + "=[" + value + "]";
  }
  *out += ">";
  for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
    AppendTree(child, depth + 1, out);
  *out += "/" + std::to_string(depth);
}

// What tinyxml2 makes of the text, parsed as the revision walk parses a part.
bool TreeSignature(const std::string& text, std::string* signature) {
  tinyxml2::XMLDocument document;
  if (document.Parse(text.c_str()) != tinyxml2::XML_SUCCESS) return false;
  signature->clear();
  if (const tinyxml2::XMLElement* root = document.FirstChildElement()) AppendTree(root, 1, signature);
  return true;
}

// The one promise of the scan: what it accepts, tinyxml2 parses into the
// very elements (and attribute values) it reported.
void ExpectAgreement(const std::string& text) {
  const ScanResult scan = Scan(text);
  if (scan.outcome != XmlScanOutcome::kAccepted) return;
  std::string tree;
  ASSERT_TRUE(TreeSignature(text, &tree)) << "accepted what tinyxml2 refuses: " << text;
  EXPECT_EQ(scan.signature, tree) << text;
}

const char kWordLike[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<w:document xmlns:w=\"urn:w\"><w:body><!-- note --><w:p w:rsidR=\"00A1\">"
    "<w:ins w:id=\"1\" w:author=\"Ann &amp; Bob\" w:date=\"2024\"><w:r><w:rPr><w:vanish/></w:rPr>"
    "<w:t xml:space='preserve'>a &lt; b > c</w:t></w:r></w:ins>"
    "<w:r><w:rPr><w:rPrChange w:id=\"2\" w:originalAuthor=\"Zo&#235;\" w:author='O\"Brien'><w:rPr/>"
    "</w:rPrChange></w:rPr><w:t><![CDATA[<w:del/>]]></w:t></w:r></w:p></w:body></w:document>\n";

TEST(XmlElementScanTest, AcceptsPlainWordXmlAndReportsWhatTheTreeHolds) {
  const ScanResult scan = Scan(kWordLike);
  EXPECT_EQ(scan.outcome, XmlScanOutcome::kAccepted);
  std::string tree;
  ASSERT_TRUE(TreeSignature(kWordLike, &tree));
  EXPECT_EQ(scan.signature, tree);
  // Entities and character references come out resolved, as tinyxml2 reads them.
  EXPECT_NE(scan.signature.find("w:author=[Ann & Bob]"), std::string::npos);
  EXPECT_NE(scan.signature.find("w:originalAuthor=[Zo\xC3\xAB]"), std::string::npos);
  EXPECT_NE(scan.signature.find("w:author=[O\"Brien]"), std::string::npos);
  // The CDATA holds text, not an element.
  EXPECT_EQ(scan.signature.find("w:del"), std::string::npos);
}

TEST(XmlElementScanTest, LeavesWhatItDoesNotFollowToTheParser) {
  const struct {
    const char* text;
    bool tinyxmlParses;
  } cases[] = {
      {"<a><b></a>", false},            // mismatched end tag
      {"<a><b>", false},                // unclosed
      {"<a b=\"1\" b=\"2\"/>", false},  // duplicate attribute
      {"<a b=1/>", false},              // unquoted value
      {"", false},                      // empty
      {"   ", false},                   // only white space
      {"<a/>text", false},              // text after the root, no '<' after it
      {"<a/><b/>", true},               // a second root element
      {"<!DOCTYPE a><a/>", true},       // a document type
      {"<a><?pi x?></a>", false},       // a declaration inside the root
      {"<a/></b>junk<", true},          // a stray end tag ends the parse
      {"< a/>", true},                  // white space after '<'
      {"<a></a b='1'>", true},          // attributes on an end tag
  };
  for (const auto& c : cases) {
    EXPECT_NE(Scan(c.text).outcome, XmlScanOutcome::kAccepted) << c.text;
    tinyxml2::XMLDocument document;
    EXPECT_EQ(document.Parse(c.text) == tinyxml2::XML_SUCCESS, c.tinyxmlParses) << c.text;
  }
  // Too deep for the plain form: tinyxml2 refuses 99 open levels itself.
  std::string deep;
  for (int i = 0; i < 95; ++i) deep += "<d>";
  for (int i = 0; i < 95; ++i) deep += "</d>";
  EXPECT_EQ(Scan(deep).outcome, XmlScanOutcome::kUndecided);
}

TEST(XmlElementScanTest, ReadsUpToTheFirstNulAndAcceptsLeadingSpaceAndByteOrderMark) {
  EXPECT_EQ(Scan(std::string("<a><b/></a>\0<junk", 17)).outcome, XmlScanOutcome::kAccepted);
  ExpectAgreement(std::string("<a><b/></a>\0<junk", 17));
  ExpectAgreement(std::string("<a><b/>\0</a>", 12));
  EXPECT_EQ(Scan("  \xEF\xBB\xBF<a x='1'\n/>").outcome, XmlScanOutcome::kAccepted);
  ExpectAgreement("  \xEF\xBB\xBF<a x='1'\n/>");
  ExpectAgreement("<?xml version='1.0'?><?second?><!--c--><a/><!--after-->  ");
  ExpectAgreement("<a b=\"line\r\nend\" a='x&#x41;&unknown;&#0;'><c/></a>");
}

TEST(XmlElementScanTest, AStartHandlerCanEndTheScan) {
  int seen = 0;
  const XmlElementHandlers handlers{
      &seen, [](void* context, const XmlStartTag&) { return ++*static_cast<int*>(context) < 2; }, [](void*, int) {}};
  EXPECT_EQ(ScanXmlElements("<a><b/><c/></a>", handlers), XmlScanOutcome::kEnded);
  EXPECT_EQ(seen, 2);
}

// The text fed in pieces of `pieceSize` bytes, the way the word-part walk
// feeds an inflated part: what a piece left unread goes in front of the next.
// `lookingAtOnce`: tags read before are looked for from the first tag on,
// not only after a part's first few hundred.
ScanResult ScanInPieces(const std::string& text, size_t pieceSize, bool lookingAtOnce = false) {
  ScanResult result;
  const XmlElementHandlers handlers{&result.signature, &AppendStart, &AppendEnd};
  const size_t nul = text.find('\0');
  const std::string readable = text.substr(0, nul);
  XmlScanState state;
  if (lookingAtOnce) state.checkedTagCredit = XmlCheckedTag::kTagsWithoutLooking;
  std::string window;
  size_t at = 0;
  for (;;) {
    const size_t take = std::min(pieceSize, readable.size() - at);
    window.append(readable, at, take);
    at += take;
    const bool last = at == readable.size();
    size_t consumed = 0;
    result.outcome = ScanXmlPiece(&state, window.data(), window.size(), last, handlers, &consumed);
    if (result.outcome != XmlScanOutcome::kAccepted || last) return result;
    window.erase(0, consumed);
  }
}

TEST(XmlElementScanTest, GivesTheSameResultWhateverThePieces) {
  std::string large = kWordLike;
  // A comment and a CDATA section longer than the pieces, and a long value.
  large.insert(large.find("<w:body>"), "<w:x a=\"" + std::string(300, 'v') + "\"><!--" + std::string(300, '-') +
                                           "--><![CDATA[" + std::string(300, ']') + "]]></w:x>");
  std::vector<std::string> texts = {kWordLike,
                                    large,
                                    std::string(kWordLike) + "junk",
                                    "\xEF\xBB\xBF<a/>",
                                    " <a><b/></a>  ",
                                    std::string("<a><b/></a>\0<c", 14)};
  for (const std::string& text : texts) {
    const ScanResult whole = Scan(text);
    for (size_t piece = 1; piece <= 64; ++piece) {
      const ScanResult pieces = ScanInPieces(text, piece);
      ASSERT_EQ(pieces.outcome, whole.outcome) << "piece " << piece << ": " << text;
      ASSERT_EQ(pieces.signature, whole.signature) << "piece " << piece;
    }
  }
}

// A start tag of two hundred thousand attributes, fed in pieces as the word-
// part walk feeds it, once held the field reading for a quarter of an hour:
// each attribute was compared with every earlier one, for every piece. The
// answer is the same as for a small tag: read, or left to the parser when a
// name comes back.
TEST(XmlElementScanTest, ReadsAStartTagOfVeryManyAttributes) {
  std::string attributes;
  for (int i = 0; i < 200000; ++i) attributes += " n" + std::to_string(i) + "=\"\"";
  const struct {
    std::string text;
    XmlScanOutcome outcome;
  } cases[] = {
      {"<a" + attributes + " b=\"x\"/>", XmlScanOutcome::kAccepted},
      {"<a" + attributes + " n0=\"x\"/>", XmlScanOutcome::kUndecided},               // the first name again, last
      {"<a><b" + attributes + " n199999='x'></b></a>", XmlScanOutcome::kUndecided},  // the last name twice
  };
  for (const auto& c : cases) {
    const ScanResult result = ScanInPieces(c.text, 65536);
    EXPECT_EQ(result.outcome, c.outcome) << c.text.substr(c.text.size() - 40);
    if (c.outcome == XmlScanOutcome::kAccepted) {
      EXPECT_EQ(result.signature, "1<a b=[x]>/1");
    }
  }
}

// Names are read eight bytes a step and values' closing quotes are looked
// for sixteen bytes at once where the processor has SSE2, else eight: every
// byte value, at every place of an element's and an attribute's name and of
// a value, on either side of each step's edge, must end the name or the
// value or not exactly as tinyxml2 decides, whole or in pieces.
TEST(XmlElementScanTest, TellsNameAndValueBytesAsTinyxml2DoesWhereverTheyStand) {
  constexpr size_t kLength = 40;  // two sixteen-byte steps and part of a third
  for (int byte = 1; byte < 256; ++byte) {
    for (size_t at = 1; at < kLength; ++at) {
      std::string name(kLength, 'n');
      name[at] = static_cast<char>(byte);
      std::string value(kLength, 'v');
      value[at] = static_cast<char>(byte);
      const std::string texts[] = {"<" + name + "/>", "<a " + name + "=\"v\" b='w'/>",
                                   "<r><" + name + "></" + name + "></r>",
                                   "<a a=\"" + value + "\" b='" + value + "'/>"};
      for (const std::string& text : texts) {
        const ScanResult whole = Scan(text);
        ExpectAgreement(text);
        if (IsXmlNameChar(static_cast<char>(byte)) && text.find(value) == std::string::npos) {
          EXPECT_EQ(whole.outcome, XmlScanOutcome::kAccepted) << "byte " << byte << " at " << at << ": " << text;
        }
        for (size_t piece : {1u, 5u, 9u, 17u, 23u}) {
          const ScanResult pieces = ScanInPieces(text, piece);
          EXPECT_EQ(pieces.outcome, whole.outcome) << "piece " << piece << ": " << text;
          EXPECT_EQ(pieces.signature, whole.signature) << "piece " << piece << ": " << text;
        }
        if (HasFailure()) return;
      }
    }
  }
}

// An end tag's name is compared with the open element's a word or two at
// once: names of every length up to past two words, differing at each
// place or one byte longer or shorter, whole and in pieces.
TEST(XmlElementScanTest, MatchesAnEndTagWithItsStartWhateverTheNamesLength) {
  for (size_t length = 1; length <= 18; ++length) {
    const std::string name(length, 'n');
    std::vector<std::string> ends = {name, name + "n", name.substr(0, length - 1)};
    for (size_t at = 0; at < length; ++at) {
      std::string other = name;
      other[at] = 'm';
      ends.push_back(other);
    }
    for (const std::string& end : ends) {
      const std::string text = "<r><" + name + "></" + end + "><s/></r>" + std::string(20, ' ');
      const ScanResult whole = Scan(text);
      EXPECT_EQ(whole.outcome == XmlScanOutcome::kAccepted, end == name) << text;
      ExpectAgreement(text);
      for (size_t piece : {3u, 9u, 17u}) {
        EXPECT_EQ(ScanInPieces(text, piece).outcome, whole.outcome) << "piece " << piece << ": " << text;
      }
    }
  }
}

// A start tag is taken as one read before only where reading it would give
// the same: the same bytes, or other bytes inside values in double quotes
// (but no double quote). The same tag, then one that differs in a single
// byte (every byte value, at every place from the name to the closing ">",
// values included), then the first once more, read whole and in pieces,
// must agree with tinyxml2. The tags are of every length around the room
// kept for one (64 bytes from the name on), and of as many attributes as it
// keeps and one more.
std::string Attributes(int count, char value = 'v') {
  std::string text;
  for (int i = 0; i < count; ++i) text += " n" + std::to_string(i) + "=\"" + value + std::to_string(i) + "\"";
  return text;
}

TEST(XmlElementScanTest, TakesATagAsOneReadBeforeOnlyWhereItReadsTheSame) {
  // Every character but '<' of the tags below, 28 to 66 bytes.
  const std::string tags[] = {
      "w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\" w:cs=\"Calibri\"/>",
      "w:sz w:val='22'  a = \"x>y\"  b='v\"w'/>",
      "w:ins w:id=\"1\" w:author=\"Ann &amp; Bob\" w:date=\"2024\">",
      "e" + std::string(55, 'n') + " a=\"1\"/>",  // 63 bytes
      "e" + std::string(56, 'n') + " a=\"1\"/>",  // 64
      "e" + std::string(57, 'n') + " a=\"1\"/>",  // 65: not kept
      "e" + Attributes(6) + ">",                  // as many attributes as kept
      "e" + Attributes(7) + "/>",                 // one more
  };
  const std::string after = "<f a=\"" + std::string(70, 'v') + "\"/></r>";
  for (const std::string& tag : tags) {
    const std::string end =
        tag.back() == '>' && tag[tag.size() - 2] != '/' ? "</" + tag.substr(0, tag.find(' ')) + ">" : "";
    const std::string element = "<" + tag + end;
    for (size_t at = 0; at < tag.size(); ++at) {
      for (int byte = 1; byte < 256; ++byte) {
        if (byte == '<' || static_cast<char>(byte) == tag[at]) continue;
        std::string changed = tag;
        changed[at] = static_cast<char>(byte);
        const std::string text = "<r>" + element + element + "<" + changed + end + element + after;
        // Read whole, the text is too short for looking: the plain reading.
        const ScanResult whole = Scan(text);
        ExpectAgreement(text);
        for (size_t piece : {7u, 61u, 64u, 67u, 1000u}) {
          const ScanResult pieces = ScanInPieces(text, piece, true);
          EXPECT_EQ(pieces.outcome, whole.outcome) << "piece " << piece << ": " << text;
          EXPECT_EQ(pieces.signature, whole.signature) << "piece " << piece << ": " << text;
        }
        if (HasFailure()) return;
      }
    }
    // A part long enough for looking, read as the walk reads it.
    std::string many = "<r>";
    for (int i = 0; i < XmlCheckedTag::kTagsBeforeLooking + 8; ++i) many += element;
    const std::string text = many + "<" + tag.substr(0, tag.size() - 3) + "x" + tag.substr(tag.size() - 2) + end + "<" +
                             tag.substr(0, tag.size() - 4) + "\"" + tag.substr(tag.size() - 3) + end + after;
    EXPECT_EQ(ScanInPieces(text, 65536).signature, Scan(text).signature) << tag;
    EXPECT_EQ(ScanInPieces(text, 65536).outcome, Scan(text).outcome) << tag;
    ExpectAgreement(text);
  }
}

// A reader shown a tag taken as one read before gets its attributes as
// they stand in this tag's bytes, all of them, in their order, its own
// values too.
bool AppendAllAttributes(void* context, const XmlStartTag& tag) {
  std::string& out = *static_cast<std::string*>(context);
  out += "<" + std::string(tag.name, tag.nameLength);
  for (size_t i = 0; i < tag.attributeCount; ++i) {
    const XmlAttributeSpan& a = tag.attributeList[i];
    out += " " + std::string(a.name, a.nameLength) + "=" + std::string(a.value, a.valueLength);
    // The spans lie in this tag's own bytes, not in the one read before.
    if (a.name < tag.attributes || a.value + a.valueLength > tag.attributes + tag.attributesLength) out += "!";
  }
  out += "|" + std::string(tag.attributes, tag.attributesLength) + (tag.selfClosing ? "/>" : ">");
  return true;
}

TEST(XmlElementScanTest, ShowsATagMetAgainWithItsOwnAttributes) {
  for (int count = 0; count <= 7; ++count) {
    std::string text = "<r>";
    for (int i = 0; i < 4; ++i)
      text += "<e" + Attributes(count, static_cast<char>('a' + i)) + "/><s" + std::to_string(i) + "/>";
    text += "<f a=\"" + std::string(70, 'v') + "\"/></r>";
    std::string shown;
    XmlScanState state;
    state.checkedTagCredit = XmlCheckedTag::kTagsWithoutLooking;  // looking from the first tag on
    size_t consumed = 0;
    ASSERT_EQ(ScanXmlPiece(&state, text.data(), text.size(), true, {&shown, &AppendAllAttributes, [](void*, int) {}},
                           &consumed),
              XmlScanOutcome::kAccepted);
    std::string expected = "<r|>";
    for (int i = 0; i < 4; ++i) {
      expected += "<e";
      for (int a = 0; a < count; ++a)
        expected += " n" + std::to_string(a) + "=" + static_cast<char>('a' + i) + std::to_string(a);
      expected += "|" + Attributes(count, static_cast<char>('a' + i)) + "/><s" + std::to_string(i) + "|/>";
    }
    expected += "<f a=" + std::string(70, 'v') + "| a=\"" + std::string(70, 'v') + "\"/>";
    EXPECT_EQ(shown, expected) << count << " attributes";
  }
  // A tag refused once is refused again, however often it comes.
  const std::string repeated = "<e a=\"1\" b=\"2\" a=\"3\"/>";
  EXPECT_EQ(ScanInPieces("<r>" + repeated + repeated + std::string(80, ' ') + "</r>", 1000, true).outcome,
            XmlScanOutcome::kUndecided);
  EXPECT_EQ(ScanInPieces("<r><e a=\"1\"/><e a=\"1\" a=\"1\"/>" + std::string(80, ' ') + "</r>", 1000, true).outcome,
            XmlScanOutcome::kUndecided);
}

// A reader that names what it wants is shown those start tags and ends, and
// no other: the same tags, in the same order, as a reader shown everything
// would pick for itself.
struct Picked {
  const XmlTagInterest* interest;
  std::string signature;
};

std::string LocalOf(const XmlStartTag& tag) {
  const std::string name(tag.name, tag.nameLength);
  const size_t colon = name.find(':');
  return colon == std::string::npos ? name : name.substr(colon + 1);
}

bool PickStart(void* context, const XmlStartTag& tag) {
  Picked& picked = *static_cast<Picked*>(context);
  const XmlTagInterest& want = *picked.interest;
  const std::string local = LocalOf(tag);
  const bool wanted = want.everything || (tag.depth == want.pathDepth && local == want.pathLocal) ||
                      (!local.empty() && local.size() < 32 && static_cast<unsigned char>(local[0]) < 128 &&
                       ((want.localShapes[static_cast<unsigned char>(local[0])] >> local.size()) & 1u) != 0);
  if (wanted) AppendStart(&picked.signature, tag);
  return true;
}

void PickEnd(void* context, int depth) {
  Picked& picked = *static_cast<Picked*>(context);
  if (picked.interest->everything || depth <= picked.interest->endsThrough) AppendEnd(&picked.signature, depth);
}

TEST(XmlElementScanTest, ShowsAReaderOnlyTheTagsItWants) {
  uint32_t shapes[128] = {};
  for (const char* local : {"ins", "rPrChange", "vanish", "x"})
    shapes[static_cast<unsigned char>(local[0])] |= 1u << std::strlen(local);
  const struct {
    bool everything;
    int pathDepth;
    const char* pathLocal;
    int endsThrough;
  } cases[] = {
      {false, 0, "", 0}, {false, 3, "p", 0}, {false, 6, "rPr", 2}, {false, 2, "body", 99}, {true, 0, "", 0},
  };
  for (const auto& c : cases) {
    XmlTagInterest interest;
    interest.everything = c.everything;
    interest.localShapes = shapes;
    interest.pathDepth = c.pathDepth;
    interest.pathLocal = c.pathLocal;
    interest.pathLocalLength = std::strlen(c.pathLocal);
    interest.endsThrough = c.endsThrough;
    Picked all{&interest, ""};
    ASSERT_EQ(ScanXmlElements(kWordLike, {&all, &PickStart, &PickEnd}), XmlScanOutcome::kAccepted);
    std::string shown;
    ASSERT_EQ(ScanXmlElements(kWordLike, {&shown, &AppendStart, &AppendEnd, &interest}), XmlScanOutcome::kAccepted);
    EXPECT_EQ(shown, all.signature) << "path " << c.pathLocal << " at " << c.pathDepth;
    EXPECT_NE(all.signature, "") << "the case shows something";
    // The same of tags taken as ones read before (their names split when kept).
    std::string many = "<w:document xmlns:w=\"urn:w\" xmlns:x=\"urn:x\"><w:body>";
    for (int i = 0; i < 40; ++i) many += "<w:p><w:r><w:rPr><x:ins a=\"1\"/><ins/><w:x/><w:vanish/></w:rPr></w:r></w:p>";
    many += "</w:body></w:document>";
    Picked manyAll{&interest, ""};
    std::string manyShown;
    for (auto* scan : {&manyAll.signature, &manyShown}) {
      XmlScanState state;
      state.checkedTagCredit = XmlCheckedTag::kTagsWithoutLooking;  // looking from the first tag on
      size_t consumed = 0;
      const XmlElementHandlers handlers = scan == &manyShown
                                              ? XmlElementHandlers{&manyShown, &AppendStart, &AppendEnd, &interest}
                                              : XmlElementHandlers{&manyAll, &PickStart, &PickEnd};
      ASSERT_EQ(ScanXmlPiece(&state, many.data(), many.size(), true, handlers, &consumed), XmlScanOutcome::kAccepted);
    }
    EXPECT_EQ(manyShown, manyAll.signature) << "path " << c.pathLocal << " at " << c.pathDepth;
  }
  // A stop asked for ends the scan at the next tag, shown or not.
  std::atomic<bool> stop{true};
  XmlTagInterest none;
  none.localShapes = shapes;
  none.stop = &stop;
  std::string signature;
  EXPECT_EQ(ScanXmlElements(kWordLike, {&signature, &AppendStart, &AppendEnd, &none}), XmlScanOutcome::kEnded);
  EXPECT_EQ(signature, "");
}

// Many damaged variants of Word-like text: whatever the scan accepts must be
// exactly what tinyxml2 makes of it.
TEST(XmlElementScanTest, AgreesWithTinyxml2OnDamagedText) {
  const std::string base = kWordLike;
  const char pieces[] = "<>/=\"' !-?&;:[]\r\nw";
  uint32_t state = 7;
  auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  };
  int accepted = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string text = base;
    const int edits = 1 + static_cast<int>(next() % 3);
    for (int e = 0; e < edits; ++e) {
      const size_t at = next() % text.size();
      switch (next() % 3) {
        case 0:
          text.erase(at, 1 + next() % 3);
          break;
        case 1:
          text.insert(at, 1, pieces[next() % (sizeof pieces - 1)]);
          break;
        default:
          text[at] = pieces[next() % (sizeof pieces - 1)];
      }
    }
    const ScanResult whole = Scan(text);
    if (whole.outcome == XmlScanOutcome::kAccepted) ++accepted;
    ExpectAgreement(text);
    const ScanResult pieces = ScanInPieces(text, 1 + next() % 40);
    EXPECT_EQ(pieces.outcome, whole.outcome) << text;
    EXPECT_EQ(pieces.signature, whole.signature) << text;
    if (HasFailure()) return;
  }
  EXPECT_GT(accepted, 100);  // the check did look at accepted texts
}

// Every word part of every real document: accepted parts agree with the tree,
// and Word's own output is plain enough to be accepted.
TEST(XmlElementScanTest, AgreesWithTinyxml2OnTheCorpus) {
  const std::string dir = CorpusDir();
  if (!CorpusFolderExists(dir)) GTEST_SKIP() << "corpus folder not found: " << dir;
  int parts = 0, accepted = 0;
  ForEachCorpusEntry(dir, [&](const std::string&, const std::string& name, const std::string& text) {
    if (name.rfind("word/", 0) != 0 || name.find(".xml") == std::string::npos) return;
    ++parts;
    if (Scan(text).outcome == XmlScanOutcome::kAccepted) ++accepted;
    ExpectAgreement(text);
  });
  EXPECT_GT(parts, 0);
  EXPECT_GE(accepted * 100, parts * 95) << accepted << " of " << parts << " parts accepted";
}

}  // namespace
