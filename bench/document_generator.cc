/*
 * Builds deterministic .docx packages from generated WordprocessingML. A Writer holds a seeded
 * pseudo-random source and counters, and its Run, Paragraph and Table methods emit markup while
 * numbering tracked changes, comments and footnotes. DocumentPart fills the main part up to a byte
 * budget. The comment, footnote, style and header parts are built afterwards from the same Writer,
 * so their ids match the references the body made and they keep drawing from the same random
 * sequence. The three Ensure functions assemble entry lists, hand them to WritePackage and skip
 * any path that already exists; the producer variant also enlarges settings, adds parts, stores
 * parts uncompressed or corrupts a central-directory CRC.
 */
#include "document_generator.h"

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/docx_fixture.h"

namespace {

// Starts with a space so it can be appended straight after an element name; every WordprocessingML
// root built here uses it, and w14 is declared ignorable under markup compatibility.
constexpr char kMainNamespaces[] =
    " xmlns:wpc=\"http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas\""
    " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
    " xmlns:o=\"urn:schemas-microsoft-com:office:office\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\""
    " xmlns:v=\"urn:schemas-microsoft-com:vml\""
    " xmlns:w10=\"urn:schemas-microsoft-com:office:word\""
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\""
    " xmlns:wne=\"http://schemas.microsoft.com/office/word/2006/wordml\""
    " mc:Ignorable=\"w14\"";

// Ends with CRLF; each generated part begins with it, and the three fixed parts below repeat the
// same text inline.
constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

// Vocabulary for generated text; several entries hold non-ASCII letters encoded as UTF-8.
const char* const kWords[] = {
    "the",        "quarterly", "report",   "shows",     "that",      "revenue",    "grew",      "across",    "all",
    "regions",    "while",     "costs",    "remained",  "stable",    "during",     "period",    "customers", "asked",
    "for",        "faster",    "delivery", "of",        "documents", "and",        "better",    "search",    "our",
    "team",       "reviewed",  "every",    "contract",  "before",    "signing",    "it",        "with",      "partners",
    "in",         "Lisbon",    "Zürich",   "Kraków",    "München",   "analysis",   "market",    "forecast",  "budget",
    "approval",   "meeting",   "minutes",  "section",   "appendix",  "figure",     "table",     "summary",   "risk",
    "mitigation", "plan",      "schedule", "milestone", "delivery",  "acceptance", "criteria",  "supplier",  "invoice",
    "payment",    "terms",     "net",      "thirty",    "days",      "warranty",   "liability", "clause",    "notice",
    "amendment",  "draft",     "final",    "version",   "signed",    "witness",    "date",      "place",
};
// Element count, used as the bound for Below so every drawn index is in range.
constexpr size_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);

// Spliced unescaped into w:author attributes, so entries must already be XML-escaped, as the one
// using &apos; and &amp; is; one entry holds UTF-8 bytes written as hex escapes.
const char* const kAuthors[] = {"Ann Author", "Bob Reviewer", "Zo\xC3\xAB M\xC3\xBCller", "O&apos;Brien &amp; Co",
                                "chen"};
constexpr size_t kAuthorCount = sizeof(kAuthors) / sizeof(kAuthors[0]);

// Deterministic, so that every run measures the same documents.
struct Random {
  // Fixed seed that every default-constructed Writer starts from; the producer documents overwrite
  // it per file.
  uint32_t state = 12345;
  uint32_t Next() {
    // Linear congruential step; unsigned arithmetic wraps modulo 2^32.
    state = state * 1103515245u + 12345u;
    // Returns the top 24 bits of the state, so results lie in 0 to 0xFFFFFF.
    return state >> 8;
  }
  // Result lies in 0 to n-1; n must be nonzero, and every caller here passes a positive constant
  // or array count.
  uint32_t Below(uint32_t n) { return Next() % n; }
};

// Emits markup fragments and keeps the running tallies later parts depend on; one instance must
// build all parts of a package for ids and references to line up.
struct Writer {
  Random random;
  // Next id for tracked changes; ChangeAttributes and the table grid change take it, and move
  // ranges reuse it, so ids only grow within one Writer.
  int nextId = 1;
  // Comment anchors emitted so far; also the next comment id, so CommentsPart writes ids 0 to
  // comments-1.
  int comments = 0;
  // Footnote references emitted so far; references use ids from 1 upward, leaving -1 and 0 for the
  // separator footnotes.
  int footnotes = 0;
  // Counts only changes made through ChangeAttributes, so the table grid change and the move range
  // markers are not included.
  int changes = 0;

  std::string Rsid() {
    char text[16];
    // Eight hex digits: the literal 00 followed by six from a draw below 0xFFFFFF.
    std::snprintf(text, sizeof text, "00%06X", random.Below(0xFFFFFF));
    return text;
  }
  // Words are separated by single spaces with none leading or trailing; a count of zero gives an
  // empty string.
  std::string Words(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
      if (i) text += ' ';
      text += kWords[random.Below(kWordCount)];
    }
    return text;
  }
  std::string ChangeAttributes() {
    char date[32];
    // Day is capped at 28 so every month gives a valid date; hours fall in 0-23 and minutes in
    // 0-59.
    std::snprintf(date, sizeof date, "2024-%02u-%02uT%02u:%02u:00Z", 1 + random.Below(12), 1 + random.Below(28),
                  random.Below(24), random.Below(60));
    ++changes;
    // Each call takes a fresh id and bumps changes, so every change built through here has its own
    // id.
    return " w:id=\"" + std::to_string(nextId++) + "\" w:author=\"" + kAuthors[random.Below(kAuthorCount)] +
           "\" w:date=\"" + date + "\"";
  }
  std::string RunProperties(bool withChange) {
    std::string p = "<w:rPr><w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\" w:cs=\"Calibri\"/>";
    // Bold about one run in four and italic about one in six, drawn independently.
    if (random.Below(4) == 0) p += "<w:b/><w:bCs/>";
    if (random.Below(6) == 0) p += "<w:i/>";
    // Size value is 20, 22, 24 or 26.
    p += "<w:sz w:val=\"" + std::to_string(20 + 2 * random.Below(4)) + "\"/><w:lang w:val=\"en-GB\"/>";
    // The change records italic as the run's former formatting.
    if (withChange) p += "<w:rPrChange" + ChangeAttributes() + "><w:rPr><w:i/></w:rPr></w:rPrChange>";
    return p + "</w:rPr>";
  }
  std::string Run(bool withChange = false) {
    // Six to fifteen words; the trailing space inside w:t survives because xml:space is preserve.
    return "<w:r w:rsidRPr=\"" + Rsid() + "\">" + RunProperties(withChange) + "<w:t xml:space=\"preserve\">" +
           Words(6 + static_cast<int>(random.Below(10))) + " </w:t></w:r>";
  }

  // One paragraph; `change` picks a kind of tracked change (-1 for none),
  // `extra` adds that many inserted, deleted or reformatted runs.
  std::string Paragraph(int change, int extra = 0) {
    // Three rsid attributes, each from a separate draw.
    std::string p = "<w:p w:rsidR=\"" + Rsid() + "\" w:rsidRDefault=\"" + Rsid() + "\" w:rsidP=\"" + Rsid() + "\">";
    // About one paragraph in twenty takes Heading2, the rest BodyText.
    p += "<w:pPr><w:pStyle w:val=\"" + std::string(random.Below(20) == 0 ? "Heading2" : "BodyText") +
         "\"/><w:spacing w:after=\"120\" w:line=\"276\" w:lineRule=\"auto\"/>";
    // Kinds 4, 5 and 8 live in the paragraph properties: a former left justification, an inserted
    // paragraph mark, and a change element with no former properties.
    if (change == 4) p += "<w:pPrChange" + ChangeAttributes() + "><w:pPr><w:jc w:val=\"left\"/></w:pPr></w:pPrChange>";
    if (change == 5) p += "<w:rPr><w:ins" + ChangeAttributes() + "/></w:rPr>";
    if (change == 8) p += "<w:pPrChange" + ChangeAttributes() + "/>";
    p += "</w:pPr>";
    // Two to five runs, so position 1, where kinds 0, 1, 2, 3, 6 and 7 are placed, always exists;
    // any other kind gets a plain run there.
    const int runs = 2 + static_cast<int>(random.Below(4));
    for (int r = 0; r < runs; ++r) {
      if (r == 1) {
        switch (change) {
          case 0:
            p += "<w:ins" + ChangeAttributes() + ">" + Run() + "</w:ins>";
            break;
          case 1:
            // Deleted text sits in w:delText, not w:t.
            p += "<w:del" + ChangeAttributes() + "><w:r><w:rPr><w:sz w:val=\"22\"/></w:rPr><w:delText>" + Words(5) +
                 "</w:delText></w:r></w:del>";
            break;
          case 2: {
            // The range start borrows the current nextId and ChangeAttributes then advances it, so
            // the end uses nextId - 1 to close the same range; with nextId 7, start, moveFrom and
            // end use 7, moveTo uses 8, and nextId ends at 9.
            const std::string name = "move" + std::to_string(nextId);
            p += "<w:moveFromRangeStart w:id=\"" + std::to_string(nextId) + "\" w:name=\"" + name + "\"" +
                 " w:author=\"Ann Author\" w:date=\"2024-03-01T10:00:00Z\"/>";
            p += "<w:moveFrom" + ChangeAttributes() + ">" + Run() + "</w:moveFrom>";
            p += "<w:moveFromRangeEnd w:id=\"" + std::to_string(nextId - 1) + "\"/>";
            p += "<w:moveTo" + ChangeAttributes() + ">" + Run() + "</w:moveTo>";
            break;
          }
          case 3:
            p += Run(true);
            break;
          case 6: {
            // The id is the current count, read before the increment below, so comment ids run 0,
            // 1, 2 in body order.
            p += "<w:commentRangeStart w:id=\"" + std::to_string(comments) + "\"/>" + Run() +
                 "<w:commentRangeEnd w:id=\"" + std::to_string(comments) + "\"/>";
            p += "<w:r><w:rPr><w:rStyle w:val=\"CommentReference\"/></w:rPr><w:commentReference w:id=\"" +
                 std::to_string(comments) + "\"/></w:r>";
            ++comments;
            break;
          }
          case 7:
            // Id is footnotes+1, so the first reference is 1 and FootnotesPart's loop from 1 to
            // footnotes matches each one.
            p += "<w:r><w:rPr><w:rStyle w:val=\"FootnoteReference\"/></w:rPr><w:footnoteReference w:id=\"" +
                 std::to_string(footnotes + 1) + "\"/></w:r>";
            ++footnotes;
            break;
          default:
            p += Run();
        }
      } else {
        p += Run();
      }
    }
    // Extra runs cycle through insertion, deletion and formatting change; extra 3 adds one of
    // each, extra 4 adds a second insertion.
    for (int e = 0; e < extra; ++e) {
      switch (e % 3) {
        case 0:
          p += "<w:ins" + ChangeAttributes() + ">" + Run() + "</w:ins>";
          break;
        case 1:
          p += "<w:del" + ChangeAttributes() + "><w:r><w:delText>" + Words(4) + "</w:delText></w:r></w:del>";
          break;
        default:
          p += Run(true);
      }
    }
    return p + "</w:p>";
  }

  std::string Table(bool withChanges) {
    std::string t =
        "<w:tbl><w:tblPr><w:tblStyle w:val=\"TableGrid\"/><w:tblW w:w=\"0\" w:type=\"auto\"/>"
        "<w:tblLook w:val=\"04A0\" w:firstRow=\"1\" w:lastRow=\"0\" w:firstColumn=\"1\"/>";
    if (withChanges)
      t += "<w:tblPrChange" + ChangeAttributes() +
           "><w:tblPr><w:tblW w:w=\"5000\" w:type=\"pct\"/></w:tblPr>"
           "</w:tblPrChange>";
    // Three columns totalling 9016; the grid change below records a former two-column grid.
    t += "</w:tblPr><w:tblGrid><w:gridCol w:w=\"3005\"/><w:gridCol w:w=\"3005\"/><w:gridCol w:w=\"3006\"/>";
    if (withChanges)
      t += "<w:tblGridChange w:id=\"" + std::to_string(nextId++) +
           "\"><w:tblGrid><w:gridCol w:w=\"4508\"/><w:gridCol w:w=\"4508\"/></w:tblGrid></w:tblGridChange>";
    t += "</w:tblGrid>";
    // Four rows of three cells; with changes, row 1 gets a row-property change, row 2 is marked
    // inserted, and row 3's first cell gets a cell-property change.
    for (int row = 0; row < 4; ++row) {
      t += "<w:tr w:rsidR=\"" + Rsid() + "\"><w:trPr><w:trHeight w:val=\"300\"/>";
      if (withChanges && row == 1) t += "<w:trPrChange" + ChangeAttributes() + "><w:trPr/></w:trPrChange>";
      if (withChanges && row == 2) t += "<w:ins" + ChangeAttributes() + "/>";
      t += "</w:trPr>";
      for (int cell = 0; cell < 3; ++cell) {
        t += "<w:tc><w:tcPr><w:tcW w:w=\"3005\" w:type=\"dxa\"/><w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"" +
             std::string(row == 0 ? "D9E2F3" : "auto") + "\"/>";
        if (withChanges && row == 3 && cell == 0)
          t += "<w:tcPrChange" + ChangeAttributes() +
               "><w:tcPr><w:tcW w:w=\"4508\" w:type=\"dxa\"/></w:tcPr>"
               "</w:tcPrChange>";
        // Cell paragraphs pass -1 and no extra, so they carry no change, comment or footnote.
        t += "</w:tcPr>" + Paragraph(-1) + "</w:tc>";
      }
      t += "</w:tr>";
    }
    return t + "</w:tbl>";
  }
};

// Appends paragraphs until the string reaches budget, so the part overshoots by up to one
// paragraph, a table and the closing section; budget 0 still gives the hidden paragraph and
// section, since the header alone exceeds it.
std::string DocumentPart(Writer& w, uint64_t budget) {
  std::string d = std::string(kDeclaration) + "<w:document" + kMainNamespaces + "><w:body>";
  // About 1100 bytes a paragraph; a few thousand changes whatever the size.
  constexpr uint64_t kChanges = 3000;
  // Estimated paragraph count sets the spacing: budget 1,000,000 gives 910 paragraphs, changeEvery
  // 1 and extra 3; budget 90,000,000 gives 81819 paragraphs, changeEvery 28 and extra 0.
  const uint64_t paragraphs = budget / 1100 + 1;
  const uint64_t changeEvery = paragraphs / kChanges + 1;
  // With fewer than kChanges expected paragraphs, each changed paragraph gets kChanges /
  // paragraphs extra changed runs; otherwise none.
  const int extra = paragraphs < kChanges ? static_cast<int>(kChanges / paragraphs) : 0;
  uint64_t index = 0;
  while (d.size() < budget) {
    int change = -1;
    // Every changeEvery-th paragraph takes the next kind in the cycle 0 to 8, which itself
    // includes comment (6) and footnote (7) paragraphs.
    if (index % changeEvery == 0) change = static_cast<int>((index / changeEvery) % 9);
    // These overrides follow the cycle, so they win over it; at index 225 both match and the
    // footnote, assigned last, wins.
    if (index % 50 == 25) change = 6;  // a comment
    if (index % 90 == 45) change = 7;  // a footnote
    // Extra runs go to every paragraph with a kind, including the comment and footnote overrides.
    d += w.Paragraph(change, change >= 0 ? extra : 0);
    // A table follows every 60th paragraph; every second table, at indexes 119, 239 and so on,
    // carries table changes.
    if (index % 60 == 59) d += w.Table(index % 120 == 119);
    ++index;
  }
  d += "<w:p><w:r><w:rPr><w:vanish/></w:rPr><w:t>hidden note</w:t></w:r></w:p>";
  // rId8 and rId9 must match the header and footer relationships in kDocumentRelationships.
  d += "<w:sectPr w:rsidR=\"" + w.Rsid() +
       "\"><w:headerReference w:type=\"default\" r:id=\"rId8\"/><w:footerReference w:type=\"default\" r:id=\"rId9\"/>"
       "<w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" "
       "w:left=\"1440\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/><w:cols w:space=\"708\"/>"
       "<w:sectPrChange" +
       w.ChangeAttributes() + "><w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr></w:sectPrChange>";
  return d + "</w:sectPr></w:body></w:document>";
}

// Must run after DocumentPart on the same Writer, since it writes one comment for each id 0 to
// w.comments-1 the body referenced.
std::string CommentsPart(Writer& w) {
  std::string c = std::string(kDeclaration) + "<w:comments" + kMainNamespaces + ">";
  for (int i = 0; i < w.comments; ++i) {
    c += "<w:comment w:id=\"" + std::to_string(i) +
         "\" w:author=\"Bob Reviewer\" w:date=\"2024-05-01T09:00:00Z\" "
         "w:initials=\"BR\"><w:p><w:pPr><w:pStyle w:val=\"CommentText\"/></w:pPr><w:r><w:rPr><w:rStyle "
         "w:val=\"CommentReference\"/></w:rPr><w:annotationRef/></w:r>" +
         w.Run() + (i % 10 == 0 ? "<w:ins" + w.ChangeAttributes() + ">" + w.Run() + "</w:ins>" : "") +
         "</w:p></w:comment>";
  }
  return c + "</w:comments>";
}

std::string FootnotesPart(Writer& w) {
  // Ids -1 and 0 are taken by the separator and continuation separator, matching body references
  // that start at 1.
  std::string f = std::string(kDeclaration) + "<w:footnotes" + kMainNamespaces + ">" +
                  "<w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>"
                  "<w:footnote w:type=\"continuationSeparator\" w:id=\"0\"><w:p><w:r><w:continuationSeparator/>"
                  "</w:r></w:p></w:footnote>";
  for (int i = 1; i <= w.footnotes; ++i) {
    // Every seventh footnote holds an insertion; these paragraphs use kinds 0 and -1 only, so they
    // add no comments or footnotes and the counts stay fixed while this loop reads them.
    f += "<w:footnote w:id=\"" + std::to_string(i) + "\">" + w.Paragraph(i % 7 == 0 ? 0 : -1) + "</w:footnote>";
  }
  return f + "</w:footnotes>";
}

// root names the element for both opening and closing tags, so one body serves header and footer;
// each call adds an insertion paragraph, a run-format-change paragraph and a PAGE field.
std::string HeaderFooter(Writer& w, const char* root) {
  return std::string(kDeclaration) + "<" + root + kMainNamespaces + ">" + w.Paragraph(0) + w.Paragraph(3) +
         "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> PAGE "
         "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p></" +
         root + ">";
}

std::string StylesPart(Writer& w) {
  std::string s = std::string(kDeclaration) + "<w:styles" + kMainNamespaces +
                  "><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Calibri\"/><w:sz w:val=\"22\"/>"
                  "</w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after=\"160\"/></w:pPr>"
                  "</w:pPrDefault></w:docDefaults>";
  const char* const names[] = {"Normal",       "BodyText",  "Heading1",    "Heading2",         "Heading3",
                               "Title",        "TableGrid", "CommentText", "CommentReference", "FootnoteReference",
                               "FootnoteText", "Header",    "Footer",      "ListParagraph",    "Quote",
                               "Caption"};
  // Sixteen paragraph styles, each drawing its own run properties; only Quote records a
  // run-property change.
  for (const char* name : names) {
    s += "<w:style w:type=\"paragraph\" w:styleId=\"" + std::string(name) + "\"><w:name w:val=\"" + name +
         "\"/><w:basedOn w:val=\"Normal\"/><w:qFormat/><w:pPr><w:keepNext/><w:spacing w:before=\"240\"/>"
         "</w:pPr>" +
         w.RunProperties(std::string(name) == "Quote") + "</w:style>";
  }
  return s + "</w:styles>";
}

// Fixed text with no random draws; LargeSettingsPart relies on the closing rsids tag it contains.
std::string SettingsPart() {
  return std::string(kDeclaration) + "<w:settings" + kMainNamespaces +
         "><w:zoom w:percent=\"100\"/><w:proofState w:spelling=\"clean\"/><w:defaultTabStop w:val=\"708\"/>"
         "<w:characterSpacingControl w:val=\"doNotCompress\"/><w:compat><w:compatSetting w:name=\"compatibilityMode\" "
         "w:uri=\"http://schemas.microsoft.com/office/word\" w:val=\"15\"/></w:compat><w:rsids>"
         "<w:rsidRoot w:val=\"00A10B2C\"/><w:rsid w:val=\"00A10B2C\"/></w:rsids><w:themeFontLang w:val=\"en-GB\"/>"
         "<w:decimalSymbol w:val=\".\"/><w:listSeparator w:val=\",\"/></w:settings>";
}

// The title shows size in whole millions of bytes, truncated: 1,500,000 gives 1, and anything
// under 1,000,000 gives 0.
std::string CorePart(uint64_t size) {
  return std::string(kDeclaration) +
         "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
         "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
         "<dc:title>Generated report of " +
         std::to_string(size / 1000000) +
         " MB</dc:title><dc:subject>Benchmark</dc:subject><dc:creator>Ann Author</dc:creator>"
         "<cp:keywords>bench, quillet</cp:keywords><dc:description>Many paragraphs and tracked changes"
         "</dc:description><cp:lastModifiedBy>Bob Reviewer</cp:lastModifiedBy><cp:revision>42</cp:revision>"
         "<cp:lastPrinted>2024-01-02T03:04:05Z</cp:lastPrinted>"
         "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2024-01-01T08:00:00Z</dcterms:created>"
         "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">2024-06-30T17:45:00Z</dcterms:modified>"
         "</cp:coreProperties>";
}

std::string AppPart(uint64_t size) {
  // Statistics scale from 4000 bytes a page: size 1,000,000 gives 251 pages, 112950 words, 677700
  // characters, 10040 lines and 2259 paragraphs.
  const uint64_t pages = size / 4000 + 1;
  return std::string(kDeclaration) +
         "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
         "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
         "<Template>Normal.dotm</Template><TotalTime>314</TotalTime><Pages>" +
         std::to_string(pages) + "</Pages><Words>" + std::to_string(pages * 450) + "</Words><Characters>" +
         std::to_string(pages * 2700) + "</Characters><Application>Microsoft Office Word</Application><Lines>" +
         std::to_string(pages * 40) + "</Lines><Paragraphs>" + std::to_string(pages * 9) +
         "</Paragraphs><Company>Quillet Bench Ltd</Company><Manager>Chen</Manager>"
         "<HyperlinkBase>https://example.invalid/</HyperlinkBase><AppVersion>16.0000</AppVersion></Properties>";
}

// Has an override for every part EnsureGeneratedDocument writes; any other .xml entry falls back
// to the xml default.
const char kContentTypes[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "<Override PartName=\"/word/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
    "<Override PartName=\"/word/settings.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml\"/>"
    "<Override PartName=\"/word/comments.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml\"/>"
    "<Override PartName=\"/word/footnotes.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml\"/>"
    "<Override PartName=\"/word/header1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>"
    "<Override PartName=\"/word/footer1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml\"/>"
    "<Override PartName=\"/docProps/core.xml\" "
    "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
    "<Override PartName=\"/docProps/app.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/></Types>";

// Root relationships; rId1 points to the main document part.
const char kPackageRelationships[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "extended-properties\" Target=\"docProps/app.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
    "core-properties\" Target=\"docProps/core.xml\"/>"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "officeDocument\" Target=\"word/document.xml\"/></Relationships>";

// rId8 and rId9 are the ids the section properties in DocumentPart use for header1 and footer1.
const char kDocumentRelationships[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings\" "
    "Target=\"settings.xml\"/>"
    "<Relationship Id=\"rId5\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments\" "
    "Target=\"comments.xml\"/>"
    "<Relationship Id=\"rId6\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/footnotes\" "
    "Target=\"footnotes.xml\"/>"
    "<Relationship Id=\"rId8\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/header\" "
    "Target=\"header1.xml\"/>"
    "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer\" "
    "Target=\"footer1.xml\"/></Relationships>";

using Entries = FixtureEntries;

// Writes the entries (the names in `stored` without compression) under a
// temporary name first, so that an interrupted run leaves no half-written
// document that a later run would take as finished.
bool WritePackage(const std::string& path, const Entries& entries, const std::set<std::string>& stored = {}) {
  // A leftover partial file is removed first; the real path is replaced only when WriteDocx
  // succeeds, since && stops at the first failure.
  const std::string partial = path + ".partial";
  RemoveFile(partial);
  return WriteDocx(partial, entries, stored) && ReplaceFileWith(partial, path);
}

// Bytes that do not compress, as a photograph's.
std::string Noise(Random& random, size_t size) {
  std::string bytes(size, '\0');
  // Low 8 bits of each draw; one draw per byte, so later draws from the same Random shift by size.
  for (char& c : bytes) c = static_cast<char>(random.Next() & 0xFF);
  return bytes;
}

// A settings part as some producers write it: tens of thousands of rsids.
std::string LargeSettingsPart(Random& random) {
  std::string settings = SettingsPart();
  std::string rsids;
  char hex[16];
  // 20000 eight-digit values; Next never exceeds 0xFFFFFF, so each begins with 00. At 26
  // characters an element this adds about 520,000 bytes.
  for (int i = 0; i < 20000; ++i) {
    std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(random.Next()));
    rsids += std::string("<w:rsid w:val=\"") + hex + "\"/>";
  }
  // Inserted just before the closing rsids tag, after the fixed entries; SettingsPart always
  // contains that tag, so find does not return npos.
  settings.insert(settings.find("</w:rsids>"), rsids);
  return settings;
}

// Spoils the CRC of one entry in the central directory, as a damaged copy
// shows it: the fields must still come from the other parts.
bool DamageEntry(const std::string& path, const std::string& name) {
  // Reads the whole file into memory, changes one byte there, then writes only that byte back at
  // the same offset.
  FILE* file = OpenFileForUpdating(path);
  if (!file) return false;
  std::string bytes;
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, n);
  // Central directory file header signature; the fixed header is 46 bytes with the entry name
  // right after it, and the CRC-32 sits at offset 16.
  const std::string record = std::string("PK\1\2");
  bool ok = false;
  // Each signature match is checked for the name, and the search then resumes 4 bytes further on;
  // only the first entry that matches is changed.
  for (size_t at = bytes.find(record); at != std::string::npos; at = bytes.find(record, at + 4)) {
    if (at + 46 + name.size() <= bytes.size() && bytes.compare(at + 46, name.size(), name) == 0) {
      // XOR with a nonzero value always changes the byte, so the stored CRC no longer matches; ok
      // stays false if no entry matches.
      bytes[at + 16] = static_cast<char>(bytes[at + 16] ^ 0x5A);
      ok = SeekFile(file, static_cast<int64_t>(at + 16), SEEK_SET) && OverwriteFileBytes(file, &bytes[at + 16], 1);
      break;
    }
  }
  // The file is closed even when the seek or write failed; both closing and patching must succeed.
  return CloseFile(file) && ok;
}

}  // namespace

bool EnsureGeneratedDocument(const std::string& path, uint64_t wordXmlBytes) {
  // An existing file counts as done; its content and size are not checked.
  if (FileExists(path)) return true;
  Writer w;
  // The main document takes most of the budget; comments and footnotes
  // follow from the references it made.
  const std::string document = DocumentPart(w, wordXmlBytes * 90 / 100);
  // Braced initialisers are evaluated left to right, so the parts draw from w in this order;
  // CommentsPart and FootnotesPart see final counts because the body was built before the list.
  std::vector<std::pair<std::string, std::string>> entries = {
      {"[Content_Types].xml", kContentTypes},
      {"_rels/.rels", kPackageRelationships},
      {"docProps/core.xml", CorePart(wordXmlBytes)},
      {"docProps/app.xml", AppPart(wordXmlBytes)},
      {"word/document.xml", document},
      {"word/_rels/document.xml.rels", kDocumentRelationships},
      {"word/styles.xml", StylesPart(w)},
      {"word/settings.xml", SettingsPart()},
      {"word/comments.xml", CommentsPart(w)},
      {"word/footnotes.xml", FootnotesPart(w)},
      {"word/header1.xml", HeaderFooter(w, "w:hdr")},
      {"word/footer1.xml", HeaderFooter(w, "w:ftr")},
  };
  if (!WritePackage(path, entries)) return false;
  // Printed after all parts are built, so changes includes those in styles, comments, footnotes,
  // header and footer.
  std::fprintf(stderr, "generated %s: %d tracked changes, %d comments, %d footnotes\n", path.c_str(), w.changes,
               w.comments, w.footnotes);
  return true;
}

bool EnsureProducerDocuments(const std::string& folder, int count, std::vector<std::string>* paths) {
  paths->clear();
  for (int i = 0; i < count; ++i) {
    // Every path goes into paths, including those already on disk that are skipped.
    const std::string path = folder + "/producers-" + std::to_string(i) + ".docx";
    paths->push_back(path);
    if (FileExists(path)) continue;
    Writer w;
    // Each document has its own Writer seeded from its index, so skipping existing files leaves
    // the others' content unchanged.
    w.random.state = 1000u + static_cast<uint32_t>(i);
    // Budget runs from 60,000 to 340,000 in steps of 40,000; i=1 gives 37 % 8 = 5 and a budget of
    // 260,000.
    const uint64_t budget = 60000 + static_cast<uint64_t>(i * 37 % 8) * 40000;
    // Kind 0 adds many parts, 1 a large settings part, 2 damaged entries, 3 uncompressed storage.
    const int kind = i % 4;
    Entries entries = {
        {"[Content_Types].xml", kContentTypes},
        {"_rels/.rels", kPackageRelationships},
        {"word/document.xml", DocumentPart(w, budget)},
        {"word/_rels/document.xml.rels", kDocumentRelationships},
        {"word/styles.xml", StylesPart(w)},
        {"word/settings.xml", kind == 1 ? LargeSettingsPart(w.random) : SettingsPart()},
        {"word/comments.xml", CommentsPart(w)},
        {"word/footnotes.xml", FootnotesPart(w)},
        {"word/header1.xml", HeaderFooter(w, "w:hdr")},
        {"word/footer1.xml", HeaderFooter(w, "w:ftr")},
    };
    std::set<std::string> stored;
    if (kind == 0) {
      // Many parts: a header and footer per section, custom XML, pictures.
      for (int part = 2; part < 30; ++part) {
        entries.push_back({"word/header" + std::to_string(part) + ".xml", HeaderFooter(w, "w:hdr")});
        entries.push_back({"customXml/item" + std::to_string(part) + ".xml", "<b:Sources/>"});
        if (part % 7 == 0)
          entries.push_back({"word/media/image" + std::to_string(part) + ".png", Noise(w.random, 30000)});
      }
    }
    if (kind == 3) {
      // A producer that stores its parts without compressing them.
      for (const auto& entry : entries) stored.insert(entry.first);
    }
    // Properties last, as most producers write them.
    entries.push_back({"docProps/core.xml", CorePart(budget)});
    entries.push_back({"docProps/app.xml", AppPart(budget)});
    // The package must be complete before DamageEntry, which patches the finished file in place.
    if (!WritePackage(path, entries, stored)) return false;
    // Damaged entries: a word part and a property part whose checks fail.
    if (kind == 2 && (!DamageEntry(path, "word/footer1.xml") || !DamageEntry(path, "docProps/app.xml"))) return false;
  }
  return true;
}

bool EnsureLargeMediaDocument(const std::string& path, uint64_t mediaBytes) {
  if (FileExists(path)) return true;
  Writer w;
  // Body budget is fixed at 1,000,000 bytes whatever mediaBytes is.
  const std::string document = DocumentPart(w, 1000 * 1000);
  // A separate Random with the default seed feeds the image, so its draws do not shift w's
  // sequence.
  Random random;
  Entries entries = {
      {"[Content_Types].xml", kContentTypes},
      {"_rels/.rels", kPackageRelationships},
      {"word/document.xml", document},
      {"word/_rels/document.xml.rels", kDocumentRelationships},
      // Where Word puts pictures: after the main document, before the rest.
      {"word/media/image1.png", Noise(random, static_cast<size_t>(mediaBytes))},
      {"word/styles.xml", StylesPart(w)},
      {"word/settings.xml", SettingsPart()},
      {"word/comments.xml", CommentsPart(w)},
      {"word/footnotes.xml", FootnotesPart(w)},
      {"word/header1.xml", HeaderFooter(w, "w:hdr")},
      {"word/footer1.xml", HeaderFooter(w, "w:ftr")},
      {"docProps/core.xml", CorePart(1000 * 1000)},
      {"docProps/app.xml", AppPart(1000 * 1000)},
  };
  // Only the image is stored uncompressed; every other entry uses the default.
  return WritePackage(path, entries, {"word/media/image1.png"});
}
