#include "editing/comment_removal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/docx_fixture.h"
#include "support/word_text.h"

namespace {
namespace comment_removal_test {

const std::string kWordUri = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

std::string Body(const std::string& inner, const std::string& prefix = "w") {
  const std::string open =
      prefix.empty() ? "<document xmlns=\"" + kWordUri + "\" xmlns:w=\"" + kWordUri + "\"><body>"
                     : "<" + prefix + ":document xmlns:" + prefix + "=\"" + kWordUri + "\"><" + prefix + ":body>";
  const std::string close = prefix.empty() ? "</body></document>" : "</" + prefix + ":body></" + prefix + ":document>";
  return open + inner + close;
}

// The same markup under another prefix ("" for the default namespace);
// attributes keep w: there, which the default form also binds.
std::string Renamed(std::string inner, const std::string& prefix) {
  const std::string to = prefix.empty() ? "" : prefix + ":";
  for (const std::string from : {"<w:", "</w:"}) {
    const std::string replacement = from.substr(0, from.size() - 2) + to;
    for (size_t at = inner.find(from); at != std::string::npos; at = inner.find(from, at + replacement.size())) {
      inner.replace(at, from.size(), replacement);
    }
  }
  if (!prefix.empty()) {
    for (size_t at = inner.find(" w:"); at != std::string::npos; at = inner.find(" w:", at + 1)) {
      inner.replace(at + 1, 2, to);
    }
  }
  return inner;
}

const std::string kReferenceRun =
    "<w:r><w:rPr><w:rStyle w:val=\"CommentReference\"/></w:rPr><w:commentReference w:id=\"0\"/></w:r>";

TEST(CommentRemovalTest, RemovesRangesAndReferencesWhateverTheNaming) {
  struct Case {
    const char* label;
    std::string before;
    std::string after;
  } cases[] = {
      {"range and the run of its reference",
       "<w:p><w:commentRangeStart w:id=\"0\"/><w:r><w:t>A</w:t></w:r><w:commentRangeEnd w:id=\"0\"/>" + kReferenceRun +
           "</w:p>",
       "<w:p><w:r><w:t>A</w:t></w:r></w:p>"},
      {"a reference sharing its run with text leaves the text",
       "<w:p><w:r><w:t>A</w:t><w:commentReference w:id=\"1\"/></w:r></w:p>", "<w:p><w:r><w:t>A</w:t></w:r></w:p>"},
      {"a range over paragraphs, marks between them, written with end tags",
       "<w:commentRangeStart w:id=\"2\"></w:commentRangeStart><w:p><w:r><w:t>A</w:t></w:r></w:p>"
       "<w:p><w:r><w:t>B</w:t></w:r><w:commentRangeEnd w:id=\"2\"/></w:p>",
       "<w:p><w:r><w:t>A</w:t></w:r></w:p><w:p><w:r><w:t>B</w:t></w:r></w:p>"},
      {"a reference inside a hyperlink", "<w:p><w:hyperlink w:anchor=\"a\">" + kReferenceRun + "</w:hyperlink></w:p>",
       "<w:p><w:hyperlink w:anchor=\"a\"></w:hyperlink></w:p>"},
  };
  for (const Case& c : cases) {
    for (const std::string prefix : {"w", "ns1", ""}) {
      SCOPED_TRACE(std::string(c.label) + " / prefix '" + prefix + "'");
      std::string text = Body(Renamed(c.before, prefix), prefix);
      ASSERT_EQ(RemoveCommentMarksInPart(&text), ChangeResult::kStaged);
      EXPECT_EQ(text, Body(Renamed(c.after, prefix), prefix));
      EXPECT_EQ(CountChangeAndCommentElements(text), 0);
    }
  }
}

TEST(CommentRemovalTest, LeavesLookAlikesAndRefusesUnreadableParts) {
  const std::string lookAlikes = Body(
      "<w:p><w:r><w:t>&lt;w:commentReference/&gt;</w:t></w:r><!-- <w:commentRangeStart w:id=\"0\"/> -->"
      "<c:commentReference xmlns:c=\"urn:c\"/><w:r><w:annotationRef/></w:r></w:p>");
  std::string text = lookAlikes;
  EXPECT_EQ(RemoveCommentMarksInPart(&text), ChangeResult::kUnchanged);
  EXPECT_EQ(text, lookAlikes);
  const std::string broken = Body("<w:p><w:commentRangeStart w:id=\"0\"/><w:r></w:p>");
  text = broken;
  EXPECT_EQ(RemoveCommentMarksInPart(&text), ChangeResult::kFailed);
  EXPECT_EQ(text, broken);
}

// ---------------------------------------------------------------- packages

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

std::string Override(const std::string& part, const std::string& type) {
  return "<Override PartName=\"" + part + "\" ContentType=\"application/vnd." + type + "+xml\"/>";
}

std::string Relationship(const std::string& id, const std::string& type, const std::string& target) {
  return "<Relationship Id=\"" + id + "\" Type=\"" + type + "\" Target=\"" + target + "\"/>";
}

const std::string kOfficeRelationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

std::string TypesWith(const std::string& overrides) {
  return kDeclaration +
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>" +
         Override("/word/document.xml", "main") + overrides + "</Types>";
}

std::string RelationshipsWith(const std::string& inner) {
  return kDeclaration + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
         inner + "</Relationships>";
}

std::string WordPart(const char* root, const std::string& inner) {
  return kDeclaration + "<w:" + root + " xmlns:w=\"" + kWordUri + "\">" + inner + "</w:" + root + ">";
}

std::string EntryOf(const std::string& path, const std::string& name) {
  StagedPackage package{path, {}};
  std::string text;
  return ReadStagedEntry(package, name.c_str(), &text) ? text : "<missing>";
}

TEST(CommentRemovalTest, RemovesTheCommentPartsWithTheirRelationshipsAndTypes) {
  TempDir dir;
  const std::string path = dir.File("comments.docx");
  const std::string keptRelationships = Relationship("rId1", kOfficeRelationships + "styles", "styles.xml") +
                                        Relationship("rId9", kOfficeRelationships + "header", "header1.xml");
  const std::string keptTypes = Override("/word/styles.xml", "styles") + Override("/word/people.xml", "people");
  const std::string comments =
      WordPart("comments",
               "<w:comment w:id=\"0\" w:author=\"Eve\" w:initials=\"E\"><w:p><w:r><w:annotationRef/>"
               "</w:r><w:r><w:t>secret remark</w:t></w:r></w:p></w:comment>"
               "<w:comment w:id=\"1\"><w:p/></w:comment>");
  const FixtureEntries entries = {
      {"[Content_Types].xml", TypesWith(Override("/word/comments.xml", "comments") + keptTypes +
                                        Override("/word/commentsExtended.xml", "commentsExtended") +
                                        Override("/WORD/commentsIds.xml", "commentsIds") +
                                        Override("/word/comments%45xtensible.xml", "commentsExtensible"))},
      {"_rels/.rels",
       RelationshipsWith(Relationship("rId1", kOfficeRelationships + "officeDocument", "word/document.xml"))},
      {"word/document.xml", WordPart("document",
                                     "<w:body><w:p><w:commentRangeStart w:id=\"0\"/><w:r><w:t>A</w:t></w:r>"
                                     "<w:commentRangeEnd w:id=\"0\"/>" +
                                         kReferenceRun + "</w:p></w:body>")},
      {"word/_rels/document.xml.rels",
       RelationshipsWith(Relationship("rId1", kOfficeRelationships + "styles", "styles.xml") +
                         Relationship("rId5", kOfficeRelationships + "comments", "comments.xml") +
                         Relationship("rId6", "http://schemas.microsoft.com/office/2011/relationships/commentsExtended",
                                      "commentsExtended.xml") +
                         Relationship("rId7", "http://schemas.microsoft.com/office/2016/09/relationships/commentsIds",
                                      "/word/commentsIds.xml") +
                         Relationship("rId8",
                                      "http://schemas.microsoft.com/office/2018/08/relationships/commentsExtensible",
                                      "commentsExtensible.xml") +
                         Relationship("rId9", kOfficeRelationships + "header", "header1.xml"))},
      {"word/styles.xml", WordPart("styles", "")},
      {"word/header1.xml", WordPart("hdr", "<w:p><w:r><w:t>H</w:t><w:commentReference w:id=\"1\"/></w:r></w:p>")},
      {"word/comments.xml", comments},
      {"word/_rels/comments.xml.rels",
       RelationshipsWith(Relationship("rId1", kOfficeRelationships + "hyperlink", "file:///C:/Users/eve/x.docx"))},
      {"word/commentsExtended.xml", WordPart("commentsEx", "")},
      {"word/commentsIds.xml", WordPart("commentsIds", "")},
      {"word/commentsExtensible.xml", WordPart("commentsExtensible", "")},
      {"word/people.xml", WordPart("people", "")},
  };
  ASSERT_TRUE(WriteDocx(path, entries));
  StagedPackage package{path, {}};
  size_t removed = 0;
  ASSERT_EQ(RemoveAllComments(&package, StagedPartNames(package), &removed), ChangeResult::kStaged);
  EXPECT_EQ(removed, 2u);
  ASSERT_TRUE(WriteStagedPackage(package));

  EXPECT_EQ(ListEntries(path), (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "word/document.xml",
                                                         "word/_rels/document.xml.rels", "word/styles.xml",
                                                         "word/header1.xml", "word/people.xml"}));
  EXPECT_EQ(EntryOf(path, "[Content_Types].xml"), TypesWith(keptTypes));
  EXPECT_EQ(EntryOf(path, "word/_rels/document.xml.rels"), RelationshipsWith(keptRelationships));
  EXPECT_EQ(EntryOf(path, "word/document.xml"),
            WordPart("document", "<w:body><w:p><w:r><w:t>A</w:t></w:r></w:p></w:body>"));
  EXPECT_EQ(EntryOf(path, "word/header1.xml"), WordPart("hdr", "<w:p><w:r><w:t>H</w:t></w:r></w:p>"));
  for (const auto& [name, text] : entries) {
    if (name == "_rels/.rels" || name == "word/styles.xml" || name == "word/people.xml") {
      EXPECT_EQ(EntryOf(path, name), text) << name;
    }
  }
  StagedPackage written{path, {}};
  EXPECT_EQ(StagedPartNames(written).comments, "");
  ForEachStagedWordPart(written, [](const std::string& name, std::string& text) {
    EXPECT_TRUE(ParsesAsXml(text)) << name;
    EXPECT_EQ(text.find("secret"), std::string::npos) << name;
  });
}

TEST(CommentRemovalTest, ACommentsPartFoundByItsUsualNameGoesWithItsOverride) {
  TempDir dir;
  const std::string path = dir.File("unrelated.docx");
  ASSERT_TRUE(WriteDocx(
      path, DocxWith({{"[Content_Types].xml", TypesWith(Override("/word/comments.xml", "comments"))},
                      {"word/comments.xml", WordPart("comments", "<w:comment w:id=\"0\"><w:p/></w:comment>")}})));
  StagedPackage package{path, {}};
  size_t removed = 0;
  ASSERT_EQ(RemoveAllComments(&package, StagedPartNames(package), &removed), ChangeResult::kStaged);
  EXPECT_EQ(removed, 1u);
  ASSERT_TRUE(WriteStagedPackage(package));
  EXPECT_EQ(ListEntries(path), (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "word/document.xml"}));
  EXPECT_EQ(EntryOf(path, "[Content_Types].xml"), TypesWith(""));
}

TEST(CommentRemovalTest, TheGlossaryDocumentsCommentsGoAndAPartNamedNowhereGoesAlone) {
  TempDir dir;
  const std::string path = dir.File("glossary.docx");
  const std::string glossaryRelationships =
      RelationshipsWith(Relationship("rId1", kOfficeRelationships + "styles", "styles.xml") +
                        Relationship("rId2", kOfficeRelationships + "comments", "comments.xml"));
  ASSERT_TRUE(WriteDocx(
      path,
      DocxWith({{"word/_rels/document.xml.rels",
                 RelationshipsWith(Relationship(
                     "rId3", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/glossaryDocument",
                     "glossary/document.xml"))},
                {"word/glossary/document.xml", WordPart("glossaryDocument",
                                                        "<w:docParts><w:docPart><w:docPartBody><w:p><w:r><w:t>G</w:t>"
                                                        "<w:commentReference w:id=\"0\"/></w:r></w:p></w:docPartBody>"
                                                        "</w:docPart></w:docParts>")},
                {"word/glossary/_rels/document.xml.rels", glossaryRelationships},
                {"word/glossary/comments.xml", WordPart("comments", "<w:comment w:id=\"0\"><w:p/></w:comment>")},
                {"word/comments.xml", WordPart("comments", "<w:comment w:id=\"0\"><w:p/></w:comment>")}})));
  StagedPackage package{path, {}};
  ASSERT_EQ(RemoveAllComments(&package, StagedPartNames(package), nullptr), ChangeResult::kStaged);
  ASSERT_TRUE(WriteStagedPackage(package));
  EXPECT_EQ(ListEntries(path), (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "word/document.xml",
                                                         "word/_rels/document.xml.rels", "word/glossary/document.xml",
                                                         "word/glossary/_rels/document.xml.rels"}));
  EXPECT_EQ(EntryOf(path, "word/glossary/_rels/document.xml.rels"),
            RelationshipsWith(Relationship("rId1", kOfficeRelationships + "styles", "styles.xml")));
  EXPECT_EQ(EntryOf(path, "word/glossary/document.xml"),
            WordPart("glossaryDocument",
                     "<w:docParts><w:docPart><w:docPartBody><w:p><w:r><w:t>G</w:t></w:r></w:p>"
                     "</w:docPartBody></w:docPart></w:docParts>"));

  // A comments part that no relationship or override names goes by itself.
  const std::string alone = dir.File("alone.docx");
  ASSERT_TRUE(WriteDocx(alone, DocxWith({{"word/comments.xml", WordPart("comments", "")}})));
  const std::string types = EntryOf(alone, "[Content_Types].xml");
  StagedPackage only{alone, {}};
  ASSERT_EQ(RemoveAllComments(&only, StagedPartNames(only), nullptr), ChangeResult::kStaged);
  EXPECT_TRUE(only.edits.empty());
  ASSERT_TRUE(WriteStagedPackage(only));
  EXPECT_EQ(ListEntries(alone), (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "word/document.xml"}));
  EXPECT_EQ(EntryOf(alone, "[Content_Types].xml"), types);
}

TEST(CommentRemovalTest, NothingToRemoveOrAnUnreadablePartChangesNothing) {
  TempDir dir;
  const std::string plain = dir.File("plain.docx");
  ASSERT_TRUE(WriteDocx(plain, MinimalDocxEntries()));
  StagedPackage package{plain, {}};
  size_t removed = 5;
  EXPECT_EQ(RemoveAllComments(&package, StagedPartNames(package), &removed), ChangeResult::kUnchanged);
  EXPECT_EQ(removed, 0u);
  EXPECT_TRUE(package.edits.empty() && package.removals.empty());

  const std::string broken = dir.File("broken.docx");
  ASSERT_TRUE(WriteDocx(
      broken, DocxWith({{"[Content_Types].xml", TypesWith(Override("/word/comments.xml", "comments"))},
                        {"word/comments.xml", WordPart("comments", "<w:comment w:id=\"0\"><w:p/></w:comment>")},
                        {"word/header1.xml", WordPart("hdr", "<w:p><w:commentRangeStart w:id=\"0\"/><w:r></w:p>")}})));
  const std::string before = ReadFileBytes(broken);
  StagedPackage refused{broken, {}};
  EXPECT_EQ(RemoveAllComments(&refused, StagedPartNames(refused), &removed), ChangeResult::kFailed);
  EXPECT_TRUE(refused.edits.empty() && refused.removals.empty());
  EXPECT_EQ(ReadFileBytes(broken), before);
}

}  // namespace comment_removal_test
}  // namespace
