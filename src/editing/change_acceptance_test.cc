#include "editing/change_acceptance.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "editing/comment_removal.h"
#include "support/corpus.h"
#include "support/docx_fixture.h"
#include "support/word_text.h"

namespace {

const std::string kWordUri = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// The body written three ways: under w:, under another prefix, and with
// WordprocessingML as the default namespace (attributes keep w:).
enum class Naming { kConventional, kOtherPrefix, kDefault };

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string Named(const std::string& inner, Naming naming) {
  switch (naming) {
    case Naming::kConventional:
      return "<w:document xmlns:w=\"" + kWordUri + "\"><w:body>" + inner + "</w:body></w:document>";
    case Naming::kOtherPrefix:
      return "<ns0:document xmlns:ns0=\"" + kWordUri + "\"><ns0:body>" +
             Replace(Replace(Replace(inner, "<w:", "<ns0:"), "</w:", "</ns0:"), " w:", " ns0:") +
             "</ns0:body></ns0:document>";
    case Naming::kDefault:
      return "<document xmlns=\"" + kWordUri + "\" xmlns:w=\"" + kWordUri + "\"><body>" +
             Replace(Replace(inner, "<w:", "<"), "</w:", "</") + "</body></document>";
  }
  return "";
}

const Naming kNamings[] = {Naming::kConventional, Naming::kOtherPrefix, Naming::kDefault};

std::string Para(const std::string& text, const std::string& properties = "") {
  return "<w:p>" + (properties.empty() ? "" : "<w:pPr>" + properties + "</w:pPr>") + "<w:r><w:t>" + text +
         "</w:t></w:r></w:p>";
}

const std::string kDeletedMark = "<w:rPr><w:del w:id=\"9\" w:author=\"Eve\"/></w:rPr>";

struct AcceptCase {
  const char* label;
  std::string before;  // body content
  std::string after;   // body content once accepted
  std::string text;    // visible text once accepted
  size_t accepted;
};

std::vector<AcceptCase> AcceptCases() {
  const std::string cell = "<w:tc><w:p><w:r><w:t>c</w:t></w:r></w:p></w:tc>";
  return {
      {"insertion kept, wrapper gone",
       "<w:p><w:r><w:t>A</w:t></w:r><w:ins w:id=\"1\" w:author=\"Eve\"><w:r><w:t>B</w:t></w:r></w:ins></w:p>",
       "<w:p><w:r><w:t>A</w:t></w:r><w:r><w:t>B</w:t></w:r></w:p>", "AB", 1},
      {"deletion gone with its text",
       "<w:p><w:r><w:t>A</w:t></w:r><w:del w:id=\"1\"><w:r><w:delText>B</w:delText></w:r></w:del>"
       "<w:r><w:t>C</w:t></w:r></w:p>",
       "<w:p><w:r><w:t>A</w:t></w:r><w:r><w:t>C</w:t></w:r></w:p>", "AC", 1},
      {"moved text: source and marks gone, destination kept",
       "<w:p><w:moveFromRangeStart w:id=\"1\" w:name=\"m\"/><w:moveFrom w:id=\"2\"><w:r><w:t>M</w:t></w:r>"
       "</w:moveFrom><w:moveFromRangeEnd w:id=\"1\"/><w:r><w:t>A</w:t></w:r></w:p>"
       "<w:p><w:moveToRangeStart w:id=\"3\" w:name=\"m\"/><w:moveTo w:id=\"4\"><w:r><w:t>M</w:t></w:r></w:moveTo>"
       "<w:moveToRangeEnd w:id=\"3\"/></w:p>",
       "<w:p><w:r><w:t>A</w:t></w:r></w:p><w:p><w:r><w:t>M</w:t></w:r></w:p>", "A\nM", 2},
      {"insertion inside a deletion, and a deletion inside an insertion, both gone",
       "<w:p><w:del w:id=\"1\"><w:ins w:id=\"2\"><w:r><w:delText>X</w:delText></w:r></w:ins></w:del>"
       "<w:ins w:id=\"3\"><w:del w:id=\"4\"><w:r><w:delText>Y</w:delText></w:r></w:del>"
       "<w:r><w:t>Z</w:t></w:r></w:ins></w:p>",
       "<w:p><w:r><w:t>Z</w:t></w:r></w:p>", "Z", 4},
      {"property changes dropped, the new properties stay",
       "<w:p><w:pPr><w:jc w:val=\"center\"/><w:pPrChange w:id=\"1\"><w:pPr/></w:pPrChange></w:pPr>"
       "<w:r><w:rPr><w:b/><w:rPrChange w:id=\"2\"><w:rPr/></w:rPrChange></w:rPr><w:t>A</w:t></w:r></w:p>"
       "<w:sectPr><w:pgSz w:w=\"1\"/><w:sectPrChange w:id=\"3\"><w:sectPr/></w:sectPrChange></w:sectPr>",
       "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t>A</w:t></w:r></w:p>"
       "<w:sectPr><w:pgSz w:w=\"1\"/></w:sectPr>",
       "A", 3},
      {"numbering change dropped",
       "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/>"
       "<w:numberingChange w:id=\"1\" w:original=\"%1.\"/></w:numPr></w:pPr><w:r><w:t>A</w:t></w:r></w:p>",
       "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r><w:t>A</w:t></w:r>"
       "</w:p>",
       "A", 1},
      {"table property changes dropped",
       "<w:tbl><w:tblPr><w:tblW w:w=\"0\"/><w:tblPrChange w:id=\"1\"><w:tblPr/></w:tblPrChange></w:tblPr>"
       "<w:tblGrid><w:gridCol w:w=\"5\"/><w:tblGridChange w:id=\"2\"><w:tblGrid/></w:tblGridChange></w:tblGrid>"
       "<w:tr><w:trPr><w:jc w:val=\"left\"/><w:trPrChange w:id=\"3\"><w:trPr/></w:trPrChange></w:trPr>"
       "<w:tc><w:tcPr><w:tcW w:w=\"5\"/><w:tcPrChange w:id=\"4\"><w:tcPr/></w:tcPrChange></w:tcPr>"
       "<w:p><w:r><w:t>c</w:t></w:r></w:p></w:tc></w:tr></w:tbl>",
       "<w:tbl><w:tblPr><w:tblW w:w=\"0\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"5\"/></w:tblGrid>"
       "<w:tr><w:trPr><w:jc w:val=\"left\"/></w:trPr><w:tc><w:tcPr><w:tcW w:w=\"5\"/></w:tcPr>"
       "<w:p><w:r><w:t>c</w:t></w:r></w:p></w:tc></w:tr></w:tbl>",
       "c", 4},
      {"inserted paragraph mark: the mark stays, its record goes",
       "<w:p><w:pPr><w:rPr><w:ins w:id=\"1\"/></w:rPr></w:pPr><w:r><w:t>A</w:t></w:r></w:p>" + Para("B"),
       "<w:p><w:pPr><w:rPr></w:rPr></w:pPr><w:r><w:t>A</w:t></w:r></w:p>" + Para("B"), "A\nB", 1},
      {"deleted paragraph mark joins with the next paragraph, which keeps its properties",
       Para("A", "<w:jc w:val=\"center\"/>" + kDeletedMark) + Para("B", "<w:jc w:val=\"right\"/>"),
       "<w:p><w:pPr><w:jc w:val=\"right\"/></w:pPr><w:r><w:t>A</w:t></w:r><w:r><w:t>B</w:t></w:r></w:p>", "AB", 1},
      {"two deleted marks in a row, a bookmark between, into an empty paragraph",
       Para("A", kDeletedMark) + "\n<w:bookmarkEnd w:id=\"0\"/>\n" + Para("B", kDeletedMark) + "<w:p/>",
       // The blanks between the paragraphs stay where they were.
       "\n\n<w:p><w:r><w:t>A</w:t></w:r><w:bookmarkEnd w:id=\"0\"/><w:r><w:t>B</w:t></w:r></w:p>", "AB", 2},
      {"paragraph deleted whole: its text and its mark",
       "<w:p><w:pPr>" + kDeletedMark + "</w:pPr><w:del w:id=\"1\"><w:r><w:delText>A</w:delText></w:r></w:del></w:p>" +
           Para("B"),
       "<w:p><w:r><w:t>B</w:t></w:r></w:p>", "B", 2},
      {"deleted row gone, inserted row and cell kept",
       "<w:tbl><w:tr><w:trPr><w:del w:id=\"1\"/></w:trPr>" + cell +
           "</w:tr><w:tr><w:trPr><w:ins w:id=\"2\"/></w:trPr>"
           "<w:tc><w:tcPr><w:cellIns w:id=\"3\"/></w:tcPr><w:p><w:r><w:t>k</w:t></w:r></w:p></w:tc></w:tr></w:tbl>" +
           Para("B"),
       "<w:tbl><w:tr><w:trPr></w:trPr><w:tc><w:tcPr></w:tcPr><w:p><w:r><w:t>k</w:t></w:r></w:p></w:tc></w:tr>"
       "</w:tbl>" +
           Para("B"),
       "k\nB", 3},
      {"table whose every row was deleted goes, deleted cells and marks inside it too",
       "<w:tbl><w:tr><w:trPr><w:del w:id=\"1\"/></w:trPr><w:tc><w:tcPr><w:cellDel w:id=\"2\"/></w:tcPr>"
       "<w:p><w:pPr>" +
           kDeletedMark + "</w:pPr><w:r><w:t>c</w:t></w:r></w:p></w:tc></w:tr></w:tbl>" + Para("B"),
       Para("B"), "B", 2},
      {"look-alikes in text, comments and other namespaces stay",
       "<w:p><w:r><w:t>&lt;w:del&gt;</w:t></w:r><!-- <w:ins> --><o:del xmlns:o=\"urn:o\"><w:r><w:t>o</w:t></w:r>"
       "</o:del></w:p>",
       "<w:p><w:r><w:t>&lt;w:del&gt;</w:t></w:r><!-- <w:ins> --><o:del xmlns:o=\"urn:o\"><w:r><w:t>o</w:t></w:r>"
       "</o:del></w:p>",
       "<w:del>o", 0},
  };
}

TEST(ChangeAcceptanceTest, AcceptsEachKindOfChangeWhateverTheNaming) {
  for (const AcceptCase& c : AcceptCases()) {
    for (Naming naming : kNamings) {
      SCOPED_TRACE(std::string(c.label) + " / naming " + std::to_string(static_cast<int>(naming)));
      std::string text = Named(c.before, naming);
      size_t accepted = 99;
      const ChangeResult result = AcceptTrackedChangesInPart(&text, &accepted);
      const std::string expected = Named(c.after, naming);
      EXPECT_EQ(result, expected == Named(c.before, naming) ? ChangeResult::kUnchanged : ChangeResult::kStaged);
      EXPECT_EQ(text, expected);
      EXPECT_EQ(accepted, c.accepted);
      EXPECT_EQ(VisibleWordText(text), c.text);
      EXPECT_EQ(CountChangeAndCommentElements(text), 0);
    }
  }
}

TEST(ChangeAcceptanceTest, RefusesWhatItCannotAcceptWithCertainty) {
  const std::string cell = "<w:tc><w:p><w:r><w:t>c</w:t></w:r></w:p></w:tc>";
  struct Case {
    const char* label;
    std::string body;
  } cases[] = {
      {"deleted cell",
       "<w:tbl><w:tr><w:tc><w:tcPr><w:cellDel w:id=\"1\"/></w:tcPr><w:p/></w:tc>" + cell + "</w:tr></w:tbl><w:p/>"},
      {"merged cells",
       "<w:tbl><w:tr><w:tc><w:tcPr><w:cellMerge w:id=\"1\" w:vMerge=\"rest\"/></w:tcPr><w:p/></w:tc>"
       "</w:tr></w:tbl><w:p/>"},
      {"deleted custom XML tag", "<w:p><w:customXmlDelRangeStart w:id=\"1\"/><w:r><w:t>x</w:t></w:r></w:p>"},
      {"deleted mark of the last paragraph", Para("A") + Para("B", kDeletedMark)},
      {"deleted mark before a table", Para("A", kDeletedMark) + "<w:tbl><w:tr>" + cell + "</w:tr></w:tbl><w:p/>"},
      {"deleted mark of a section's last paragraph", Para("A", "<w:sectPr/>" + kDeletedMark) + Para("B")},
      {"deleted mark, then text between paragraphs", Para("A", kDeletedMark) + "x" + Para("B")},
      {"deleted mark in properties that hold no paragraph mark",
       "<w:p><w:r><w:rPr><w:del w:id=\"1\"/></w:rPr>"
       "<w:t>x</w:t></w:r></w:p>"},
      {"unbalanced markup", "<w:p><w:ins><w:r><w:t>A</w:t></w:r></w:p>"},
      {"an insertion binding a prefix its content uses",
       "<w:p><w:ins w:id=\"1\" xmlns:x=\"urn:x\"><w:r><x:y/></w:r></w:ins></w:p>"},
      {"a joined paragraph binding a prefix",
       "<w:p xmlns:x=\"urn:x\"><w:pPr>" + kDeletedMark + "</w:pPr><w:r><x:y/></w:r></w:p>" + Para("B")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string before = Named(c.body, Naming::kConventional);
    std::string text = before;
    EXPECT_EQ(AcceptTrackedChangesInPart(&text), ChangeResult::kFailed);
    EXPECT_EQ(text, before);
  }
}

TEST(ChangeAcceptanceTest, JoinsParagraphsInsideATextBoxBeforeTheOneHoldingIt) {
  const std::string box = "<w:r><w:pict><v:shape xmlns:v=\"urn:schemas-microsoft-com:vml\"><v:textbox><w:txbxContent>" +
                          Para("X", kDeletedMark) + Para("Y") + "</w:txbxContent></v:textbox></v:shape></w:pict></w:r>";
  std::string text =
      Named("<w:p><w:pPr>" + kDeletedMark + "</w:pPr>" + box + "<w:r><w:t>A</w:t></w:r></w:p>" + Para("B"),
            Naming::kConventional);
  ASSERT_EQ(AcceptTrackedChangesInPart(&text), ChangeResult::kStaged);
  const std::string joinedBox =
      "<w:r><w:pict><v:shape xmlns:v=\"urn:schemas-microsoft-com:vml\"><v:textbox>"
      "<w:txbxContent><w:p><w:r><w:t>X</w:t></w:r><w:r><w:t>Y</w:t></w:r></w:p>"
      "</w:txbxContent></v:textbox></v:shape></w:pict></w:r>";
  EXPECT_EQ(text,
            Named("<w:p>" + joinedBox + "<w:r><w:t>A</w:t></w:r><w:r><w:t>B</w:t></w:r></w:p>", Naming::kConventional));
}

// ---------------------------------------------------------------- packages

const std::string kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";

std::string WordPart(const char* root, const std::string& inner) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<w:" + std::string(root) + " xmlns:w=\"" +
         kWordUri + "\">" + inner + "</w:" + root + ">";
}

std::string EntryOf(const std::string& path, const std::string& name) {
  StagedPackage package{path, {}};
  std::string text;
  return ReadStagedEntry(package, name.c_str(), &text) ? text : "<missing>";
}

TEST(ChangeAcceptanceTest, AcceptsInEveryWordPartAndKeepsEveryOtherEntry) {
  TempDir dir;
  const std::string path = dir.File("changes.docx");
  const std::string styles = WordPart("styles", "<w:style w:styleId=\"a\"><w:rPr><w:b/></w:rPr></w:style>");
  const FixtureEntries entries = DocxWith({
      {"word/document.xml",
       DocumentXml(Para("A", kDeletedMark) + "<w:p><w:ins w:id=\"1\"><w:r><w:t>B</w:t></w:r></w:ins></w:p>")},
      {"word/header1.xml", WordPart("hdr",
                                    "<w:p><w:del w:id=\"2\"><w:r><w:delText>H</w:delText></w:r></w:del>"
                                    "<w:r><w:t>h</w:t></w:r></w:p>")},
      {"word/footnotes.xml", WordPart("footnotes",
                                      "<w:footnote w:id=\"1\"><w:p><w:ins w:id=\"3\"><w:r><w:t>f</w:t>"
                                      "</w:r></w:ins></w:p></w:footnote>")},
      {"word/styles.xml", styles},
      {"docProps/app.xml", AppXml("<Company>w:del</Company>")},
  });
  ASSERT_TRUE(WriteDocx(path, entries));
  StagedPackage package{path, {}};
  size_t accepted = 0;
  ASSERT_EQ(AcceptAllTrackedChanges(&package, &accepted), ChangeResult::kStaged);
  EXPECT_EQ(accepted, 4u);
  EXPECT_EQ(package.edits.size(), 3u);
  ASSERT_TRUE(WriteStagedPackage(package));
  EXPECT_EQ(VisibleWordText(EntryOf(path, "word/document.xml")), "AB");
  EXPECT_EQ(VisibleWordText(EntryOf(path, "word/header1.xml")), "h");
  EXPECT_EQ(VisibleWordText(EntryOf(path, "word/footnotes.xml")), "f");
  for (const auto& [name, text] : entries) {
    SCOPED_TRACE(name);
    const std::string now = EntryOf(path, name);
    EXPECT_TRUE(ParsesAsXml(now));
    EXPECT_EQ(CountChangeAndCommentElements(now), 0);
    if (name != "word/document.xml" && name != "word/header1.xml" && name != "word/footnotes.xml") {
      EXPECT_EQ(now, text);
    }
  }
  // Accepted once, nothing is left to accept.
  StagedPackage again{path, {}};
  EXPECT_EQ(AcceptAllTrackedChanges(&again, &accepted), ChangeResult::kUnchanged);
  EXPECT_EQ(accepted, 0u);
}

// A part stored as UTF-16 is accepted and stored again as UTF-8; one
// without changes keeps its bytes.
TEST(ChangeAcceptanceTest, PartsInUtf16AreAcceptedAndOthersKeepTheirBytes) {
  auto utf16 = [](const std::string& ascii) {
    std::string bytes = "\xFF\xFE";
    for (char c : ascii) bytes += std::string{c, '\0'};
    return bytes;
  };
  const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\"?>";
  const std::string header = utf16(declaration + "<w:hdr xmlns:w=\"" + kWordUri +
                                   "\"><w:p><w:ins w:id=\"1\"><w:r><w:t>h</w:t></w:r></w:ins></w:p></w:hdr>");
  const std::string footer = utf16(declaration + "<w:ftr xmlns:w=\"" + kWordUri + "\">" + Para("f") + "</w:ftr>");
  TempDir dir;
  const std::string path = dir.File("utf16.docx");
  ASSERT_TRUE(WriteDocx(path, DocxWith({{"word/header1.xml", header}, {"word/footer1.xml", footer}})));
  StagedPackage package{path, {}};
  ASSERT_EQ(AcceptAllTrackedChanges(&package, nullptr), ChangeResult::kStaged);
  ASSERT_TRUE(WriteStagedPackage(package));
  const std::string accepted = EntryOf(path, "word/header1.xml");
  EXPECT_EQ(accepted.compare(0, 5, "<?xml"), 0);
  EXPECT_NE(accepted.find("encoding=\"UTF-8\""), std::string::npos);
  EXPECT_EQ(VisibleWordText(accepted), "h");
  EXPECT_EQ(CountChangeAndCommentElements(accepted), 0);
  EXPECT_EQ(EntryOf(path, "word/footer1.xml"), footer);
}

TEST(ChangeAcceptanceTest, OnePartRefusedStagesNothing) {
  TempDir dir;
  const std::string path = dir.File("refused.docx");
  ASSERT_TRUE(
      WriteDocx(path, DocxWith({{"word/document.xml", DocumentXml("<w:p><w:ins><w:r><w:t>B</w:t></w:r></w:ins></w:p>")},
                                {"word/header1.xml", WordPart("hdr", Para("A") + Para("B", kDeletedMark))}})));
  const std::string before = ReadFileBytes(path);
  StagedPackage package{path, {}};
  size_t accepted = 7;
  EXPECT_EQ(AcceptAllTrackedChanges(&package, &accepted), ChangeResult::kFailed);
  EXPECT_EQ(accepted, 0u);
  EXPECT_TRUE(package.edits.empty());
  EXPECT_EQ(ReadFileBytes(path), before);
}

// The corpus documents lose every tracked change and comment, and each
// part stays readable.
TEST(ChangeAcceptanceTest, CorpusDocumentsAreLeftWithoutChangesOrComments) {
  const std::vector<std::string> files = CorpusFiles();
  if (files.empty()) GTEST_SKIP() << "no corpus folder (QUILLET_CORPUS or ../shared/corpus)";
  TempDir dir;
  size_t withChanges = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    const std::string path = dir.File("c" + std::to_string(i) + ".docx");
    ASSERT_TRUE(WriteFileBytes(path, ReadFileBytes(files[i])));
    StagedPackage package{path, {}};
    size_t removed = 0;
    size_t accepted = 0;
    const ChangeResult comments = RemoveAllComments(&package, StagedPartNames(package), &removed);
    if (comments == ChangeResult::kFailed) {
      // Only a package the reader cannot open either may be refused.
      EXPECT_FALSE(ForEachStagedWordPart(package, [](const std::string&, std::string&) {}));
      continue;
    }
    ASSERT_NE(AcceptAllTrackedChanges(&package, &accepted), ChangeResult::kFailed);
    if (accepted + removed > 0) ++withChanges;
    ASSERT_TRUE(WriteStagedPackage(package));
    StagedPackage written{path, {}};
    ForEachStagedWordPart(written, [&](const std::string& name, std::string& text) {
      SCOPED_TRACE(name);
      EXPECT_TRUE(ParsesAsXml(text));
      EXPECT_EQ(CountChangeAndCommentElements(text), 0);
    });
  }
  std::printf("corpus: %zu documents, %zu with tracked changes or comments\n", files.size(), withChanges);
}

TEST(ChangeAcceptanceTest, LibreOfficeReadsTheAcceptedText) {
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "LibreOffice (soffice) is not installed: its text conversion is not compared";
  }
  TempDir dir;
  const std::string path = dir.File("lo.docx");
  ASSERT_TRUE(WriteDocx(
      path, DocxWith({{"word/document.xml",
                       DocumentXml(Para("A", kDeletedMark) +
                                   "<w:p><w:ins w:id=\"1\"><w:r><w:t>B</w:t></w:r></w:ins>"
                                   "<w:del w:id=\"2\"><w:r><w:delText>C</w:delText></w:r></w:del></w:p>")}})));
  StagedPackage package{path, {}};
  ASSERT_EQ(AcceptAllTrackedChanges(&package, nullptr), ChangeResult::kStaged);
  ASSERT_TRUE(WriteStagedPackage(package));
  const std::string command = "cd '" + dir.path() + "' && HOME='" + dir.path() +
                              "' soffice --headless --convert-to txt:Text lo.docx >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string converted = ReadFileBytes(dir.File("lo.txt"));
  if (converted.compare(0, 3, "\xEF\xBB\xBF") == 0) converted.erase(0, 3);
  while (!converted.empty() && (converted.back() == '\n' || converted.back() == '\r')) converted.pop_back();
  EXPECT_EQ(converted, "AB");
}

}  // namespace
