/*
 * Builds an in-memory Word package in which each planted marker sits in a different place where
 * personal data is kept, and reads packages back as name and byte lists. PlantedValues lists every
 * marker with its heading and its PlantedFate. PlantedPersonalDataEntries writes the parts, varied
 * by PlantedForm in the core part's location, the namespace prefixes and UTF-16 encoding. ZipBytes
 * zips any entry list, the two embedded packages included. PackageBytes and ZipEntries unzip, and
 * PackageTexts adds embedded packages' entries and narrows UTF-16 parts to single bytes.
 */
#include "support/personal_data_fixture.h"

#include <zip.h>

#include <cstdint>
#include <ctime>
#include <map>

namespace {

const char kCreator[] = "PlantedCreator";
const char kDuplicateCreator[] = "PlantedDuplicateCreator";
const char kLastModifier[] = "PlantedLastModifier";
const char kManager[] = "PlantedManager";
const char kCompany[] = "PlantedCompany";
const char kTitle[] = "PlantedTitle";
const char kEmail[] = "planted.email@example.com";
const char kClient[] = "PlantedClient";
const char kAccountId[] = "PlantedAccountId";
const char kTemplateFolder[] = "PlantedTemplateFolder";
const char kAppTemplateFolder[] = "PlantedAppTemplateFolder";
const char kMergeSource[] = "PlantedMergeSource";
const char kMergeQuery[] = "PlantedMergeQuery";
const char kDocVar[] = "PlantedDocVar";
const char kHyperlinkBase[] = "PlantedHyperlinkBase";
const char kHLink[] = "PlantedHLink";
const char kInitials[] = "PlantedInitials";
const char kPresenceId[] = "PlantedPresenceId";
const char kEditor[] = "PlantedEditor";
const char kCommentAuthor[] = "PlantedCommentAuthor";
const char kRevisionAuthor[] = "PlantedRevisionAuthor";
const char kPictureArtist[] = "PlantedPictureArtist";
const char kJpegComment[] = "PlantedJpegComment";
// This date and the comment author land in several parts. kDate is the comment's date, the
// extensible comment's dateUtc and both revisions' dates, and kCommentAuthor is also the person in
// people.xml.
const char kDate[] = "1987-06-05T04:03:02Z";
const char kPlantedCreated[] = "1988-07-06T05:04:03Z";
const char kPrinted[] = "1989-08-07T06:05:04Z";
// Planted as the app properties' TotalTime and listed with the dates.
const char kTotalTime[] = "4242";
const char kCommentText[] = "PlantedCommentText";
const char kDeletedText[] = "PlantedDeletedText";
const char kLocalLink[] = "PlantedLinkTarget";
const char kHiddenText[] = "PlantedHiddenText";
const char kFieldLink[] = "PlantedFieldLink";
const char kFieldResult[] = "PlantedFieldResult";
const char kEmbedded[] = "PlantedEmbedded";
const char kEmbeddedCreator[] = "PlantedEmbeddedCreator";
const char kEmbeddedModifier[] = "PlantedEmbeddedModifier";
const char kEmbeddedCompany[] = "PlantedEmbeddedCompany";
const char kEmbeddedDate[] = "1990-09-08T07:06:05Z";
const char kEmbeddedSheetCreator[] = "PlantedEmbeddedSheetCreator";
const char kEmbeddedSheet[] = "PlantedEmbeddedSheet";

// Replaces every occurrence and resumes the search past the inserted text, so a `to` containing
// `from` is not expanded again. For example, Replace("{w}p{w}t", "{w}", "wx:") gives "wx:pwx:t".
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Parts are written with "{w}" where a prefix and its colon go, so that one
// text serves every form.
std::string Prefixed(std::string text, PlantedForm form) {
  // The usual prefixes set against other ones. An empty prefix (ap and op in the usual form)
  // leaves the element unprefixed under a default namespace.
  const bool other = form == PlantedForm::kOtherPrefixes;
  const std::map<std::string, std::string> prefixes = {
      {"w", other ? "wx" : "w"},
      {"w15", other ? "p15" : "w15"},
      {"cp", other ? "a" : "cp"},
      {"dc", other ? "b" : "dc"},
      {"dcterms", other ? "c" : "dcterms"},
      {"vt", other ? "v" : "vt"},
      {"ap", other ? "ap" : ""},
      {"op", other ? "op" : ""},
      {"r", other ? "rel" : "r"},
      {"w16du", other ? "du" : "w16du"},
      {"w16cex", other ? "cex" : "w16cex"},
  };
  // Each placeholder keeps its braces, so "{w}" never matches inside "{w15}" and map order does
  // not matter. In the other form "{w}t" becomes "wx:t" and "{xmlns:w}" becomes "xmlns:wx". In the
  // usual form "{ap}Company" becomes "Company" and "{xmlns:ap}" becomes "xmlns".
  for (const auto& [name, prefix] : prefixes) {
    text = Replace(text, "{" + name + "}", prefix.empty() ? "" : prefix + ":");
    text = Replace(text, "{xmlns:" + name + "}", prefix.empty() ? "xmlns" : "xmlns:" + prefix);
  }
  return text;
}

std::string Utf16Part(const std::string& utf8) {
  // The declaration is rewritten to name the new encoding before the bytes are widened.
  std::string declared = Replace(utf8, "encoding=\"UTF-8\"", "encoding=\"UTF-16\"");
  // A little-endian byte order mark, then each byte as a 16-bit unit with a zero high byte. This
  // matches UTF-16 only for bytes below 0x80, and PackageTexts undoes it.
  std::string out = "\xFF\xFE";
  for (unsigned char c : declared) {  // the planted texts are ASCII
    out += static_cast<char>(c);
    out += '\0';
  }
  return out;
}

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
const char kWordNs[] = "\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
const char kRelNs[] = "\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// Big-endian, the way PNG stores lengths and checksums. For example, 13 gives the bytes 00 00 00
// 0D.
std::string Big32(uint32_t v) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(v >> shift & 0xFF);
  return out;
}

// The PNG chunk checksum (CRC-32 of the type and data), so that the planted
// pictures are ones every viewer opens.
uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the constant is
    // folded in only after a one is shifted out. Bits are taken low bit first.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

std::string PngChunk(const std::string& type, const std::string& data) {
  // The checksum covers type and data, but the length counts only the data. The IHDR chunk below
  // therefore stores 13, then its type, data and checksum.
  const std::string typed = type + data;
  const uint32_t crc = Crc32(typed);
  return Big32(static_cast<uint32_t>(data.size())) + typed + Big32(static_cast<uint32_t>(crc));
}

std::string PlantedPng() {
  // The tEXt chunk's data is the keyword Author, a NUL separator and kPictureArtist, which puts
  // the artist marker in the picture's own metadata.
  return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", std::string("\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0", 13)) +
         PngChunk("tEXt", std::string("Author\0", 7) + kPictureArtist) + PngChunk("IDAT", "pixels") +
         PngChunk("IEND", "");
}

std::string JpegSegment(int marker, const std::string& payload) {
  // The stored length counts its own two bytes plus the payload, high byte first. For example, the
  // 18-character kJpegComment gives 20, stored as 00 14.
  const size_t size = payload.size() + 2;
  return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(size >> 8), static_cast<char>(size & 0xFF)} +
         payload;
}

std::string PlantedJpeg() {
  // kJpegComment goes in a segment of its own between the fixed segments.
  return std::string("\xFF\xD8", 2) + JpegSegment(0xE0, std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14)) +
         JpegSegment(0xFE, kJpegComment) + JpegSegment(0xDA, std::string("\x01\x01\0\0\x3f\0", 6)) +
         std::string("\x12\x34\xFF\0\x56\xFF\xD9", 7);
}

}  // namespace

const std::vector<PlantedValue>& PlantedValues() {
  // Built once on first use and returned by reference. Each row pairs a marker with the heading it
  // is listed under and its PlantedFate, the markers inside the two embedded packages included.
  static const std::vector<PlantedValue> values = {
      {kCreator, "people in properties", PlantedFate::kRemoved},
      {kDuplicateCreator, "people in properties", PlantedFate::kRemoved},
      {kLastModifier, "people in properties", PlantedFate::kRemoved},
      {kManager, "people in properties", PlantedFate::kRemoved},
      {kCompany, "people in properties", PlantedFate::kRemoved},
      {kTitle, "free-form properties", PlantedFate::kRemovedWithProperties},
      {kEmail, "custom properties", PlantedFate::kRemoved},
      {kClient, "custom properties", PlantedFate::kRemoved},
      {kAccountId, "custom XML data", PlantedFate::kRemoved},
      {kTemplateFolder, "template and data-source paths", PlantedFate::kRemoved},
      {kAppTemplateFolder, "template and data-source paths", PlantedFate::kRemoved},
      {kMergeSource, "template and data-source paths", PlantedFate::kRemoved},
      {kMergeQuery, "template and data-source paths", PlantedFate::kRemoved},
      {kDocVar, "document variables", PlantedFate::kRemoved},
      {kHyperlinkBase, "links", PlantedFate::kRemoved},
      {kHLink, "links", PlantedFate::kRemoved},
      {kInitials, "authors and initials", PlantedFate::kRemoved},
      {kPresenceId, "people list and account ids", PlantedFate::kRemoved},
      {kEditor, "editors on permissions", PlantedFate::kRemoved},
      {kCommentAuthor, "authors and initials", PlantedFate::kRenamed},
      {kRevisionAuthor, "authors and initials", PlantedFate::kRenamed},
      {kPictureArtist, "picture metadata", PlantedFate::kRemoved},
      {kJpegComment, "picture metadata", PlantedFate::kRemoved},
      {kDate, "dates", PlantedFate::kRemovedWithDates},
      {kPlantedCreated, "dates", PlantedFate::kRemovedWithDates},
      {kPrinted, "dates", PlantedFate::kRemovedWithDates},
      {kTotalTime, "dates", PlantedFate::kRemovedWithDates},
      {kCommentText, "comments", PlantedFate::kKept},
      {kDeletedText, "tracked deletions", PlantedFate::kKept},
      {kLocalLink, "links", PlantedFate::kKept},
      {kHiddenText, "hidden text", PlantedFate::kKept},
      {kFieldLink, "links", PlantedFate::kKept},
      {kFieldResult, "field results", PlantedFate::kKept},
      {kEmbedded, "embedded documents", PlantedFate::kKept},
      {kEmbeddedSheet, "embedded documents", PlantedFate::kKept},
      {kEmbeddedCreator, "people in properties", PlantedFate::kRemoved},
      {kEmbeddedModifier, "people in properties", PlantedFate::kRemoved},
      {kEmbeddedCompany, "people in properties", PlantedFate::kRemoved},
      {kEmbeddedDate, "dates", PlantedFate::kRemovedWithDates},
      {kEmbeddedSheetCreator, "people in properties", PlantedFate::kRemoved},
  };
  return values;
}

const char* PlantedFormName(PlantedForm form) {
  switch (form) {
    case PlantedForm::kUsual:
      return "usual";
    case PlantedForm::kPsmdcpCore:
      return "psmdcp";
    case PlantedForm::kOtherPrefixes:
      return "prefixes";
    case PlantedForm::kUtf16:
      return "utf16";
  }
  // Reached only for a value outside the four named forms.
  return "?";
}

namespace {

// The package relationships and core properties every embedded package
// below shares: what Word, Excel and PowerPoint write for their own files.
FixtureEntries EmbeddedPackageEntries(const std::string& mainPart, const std::string& mainType, const std::string& core,
                                      const std::string& app) {
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  // The caller appends the main part itself, which these content types and relationships already
  // name. core and app are fragments passed to CoreXml and AppXml.
  FixtureEntries entries = {
      {"[Content_Types].xml",
       std::string(kDeclaration) +
           "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Override PartName=\"/" +
           mainPart + "\" ContentType=\"" + mainType + "\"/></Types>"},
      {"_rels/.rels", std::string(kDeclaration) +
                          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                          "<Relationship Id=\"rId1\" Type=\"" +
                          rel + "officeDocument\" Target=\"" + mainPart +
                          "\"/><Relationship Id=\"rId2\" "
                          "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
                          "core-properties\" Target=\"docProps/core.xml\"/>"
                          "<Relationship Id=\"rId3\" Type=\"" +
                          rel + "extended-properties\" Target=\"docProps/app.xml\"/></Relationships>"},
      {"docProps/core.xml", CoreXml(core)},
      {"docProps/app.xml", AppXml(app)},
  };
  return entries;
}

}  // namespace

std::string PlantedEmbeddedDocument() {
  // A nested Word package whose core and app properties carry markers of their own; PackageTexts
  // lists its entries under the outer entry's name.
  FixtureEntries entries = EmbeddedPackageEntries(
      "word/document.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml",
      std::string("<dc:creator>") + kEmbeddedCreator + "</dc:creator><cp:lastModifiedBy>" + kEmbeddedModifier +
          "</cp:lastModifiedBy><dcterms:created xsi:type=\"dcterms:W3CDTF\">" + kEmbeddedDate + "</dcterms:created>",
      std::string("<Company>") + kEmbeddedCompany + "</Company><Application>Microsoft Office Word</Application>");
  entries.emplace_back("word/document.xml", DocumentXml("<w:p><w:r><w:t>Embedded body</w:t></w:r></w:p>"));
  return ZipBytes(entries);
}

// A nested workbook that carries only a creator marker and an empty sheet list.
std::string PlantedEmbeddedWorkbook() {
  FixtureEntries entries = EmbeddedPackageEntries(
      "xl/workbook.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml",
      std::string("<dc:creator>") + kEmbeddedSheetCreator + "</dc:creator>",
      "<Application>Microsoft Excel</Application>");
  entries.emplace_back("xl/workbook.xml",
                       std::string(kDeclaration) +
                           "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                           "<sheets/></workbook>");
  return ZipBytes(entries);
}

std::string ZipBytes(const FixtureEntries& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* output = zip_source_buffer_create(nullptr, 0, 0, &error);
  // The empty string is the only failure result, here and below.
  if (!output) return "";
  // zip_open_from_source takes over one reference. Keeping a second lets the buffer outlive
  // zip_close so the written bytes can be read back.
  zip_source_keep(output);
  zip_t* archive = zip_open_from_source(output, ZIP_CREATE | ZIP_TRUNCATE, &error);
  std::string bytes;
  if (archive) {
    bool ok = true;
    // Every entry with one fixed time: libzip stamps the current one, and a
    // test that compares two builds of one package would see them differ
    // whenever the clock passed a two-second step between them.
    const time_t kEntryTime = 946728000;  // 2000-01-01 12:00:00 UTC
    for (const auto& [name, content] : entries) {
      // The buffer source neither copies nor frees the content, so each entry's text must live
      // until zip_close; the caller's entries do.
      zip_source_t* data = zip_source_buffer(archive, content.data(), content.size(), 0);
      // After one failure ok stays false and later entries are not added. Names are stored as raw
      // bytes.
      const zip_int64_t index = ok && data ? zip_file_add(archive, name.c_str(), data, ZIP_FL_ENC_RAW) : -1;
      ok = index >= 0 && zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), kEntryTime, 0) == 0;
    }
    // zip_close writes the archive into output. If an add failed or the close fails, zip_discard
    // drops the archive and nothing is returned.
    if (ok && zip_close(archive) == 0) {
      zip_stat_t stat;
      zip_stat_init(&stat);
      // The stat size is the length of the finished zip, and a short read clears the result.
      if (zip_source_stat(output, &stat) == 0 && zip_source_open(output) == 0) {
        bytes.resize(static_cast<size_t>(stat.size));
        if (zip_source_read(output, &bytes[0], stat.size) != static_cast<zip_int64_t>(stat.size)) bytes.clear();
        zip_source_close(output);
      }
    } else {
      zip_discard(archive);
    }
  }
  // Drops the reference kept above, which frees the buffer.
  zip_source_free(output);
  zip_error_fini(&error);
  return bytes;
}

// In the psmdcp form the core properties move under package/services, the prefixes form renames
// every placeholder prefix, and the utf16 form re-encodes the flagged parts. The usual form uses
// docProps/core.xml and the usual prefixes.
FixtureEntries PlantedPersonalDataEntries(PlantedForm form) {
  const std::string d = kDeclaration;
  // The .psmdcp extension gets its own Default content type below, and the package relationship
  // targets this name with a leading slash.
  const std::string corePart = form == PlantedForm::kPsmdcpCore
                                   ? "package/services/metadata/core-properties/0a1b2c3d4e.psmdcp"
                                   : "docProps/core.xml";
  // Two dc:creator elements make the duplicate creator a second value of the same property.
  // created and modified share kPlantedCreated.
  const std::string core =
      d +
      "<{cp}coreProperties {xmlns:cp}=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
      "{xmlns:dc}=\"http://purl.org/dc/elements/1.1/\" {xmlns:dcterms}=\"http://purl.org/dc/terms/\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
      "<{dc}title>" +
      kTitle + "</{dc}title><{dc}creator>" + kCreator +
      "</{dc}creator>"
      "<{dc}creator>" +
      kDuplicateCreator + "</{dc}creator><{cp}lastModifiedBy>" + kLastModifier +
      "</{cp}lastModifiedBy><{cp}lastPrinted>" + kPrinted +
      "</{cp}lastPrinted>"
      "<{dcterms}created xsi:type=\"dcterms:W3CDTF\">" +
      kPlantedCreated +
      "</{dcterms}created>"
      "<{dcterms}modified xsi:type=\"dcterms:W3CDTF\">" +
      kPlantedCreated + "</{dcterms}modified></{cp}coreProperties>";
  // The template, hyperlink base and HLinks vector each embed their marker inside a path or URL
  // rather than as the whole value.
  const std::string app =
      d +
      "<{ap}Properties {xmlns:ap}=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
      "{xmlns:vt}=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
      "<{ap}Template>C:\\Users\\" +
      kAppTemplateFolder +
      "\\Contract.dotm</{ap}Template>"
      "<{ap}TotalTime>" +
      kTotalTime + "</{ap}TotalTime><{ap}Manager>" + kManager +
      "</{ap}Manager>"
      "<{ap}Company>" +
      kCompany + "</{ap}Company><{ap}HyperlinkBase>\\\\server\\" + kHyperlinkBase +
      "</{ap}HyperlinkBase><{ap}HLinks><{vt}vector size=\"1\" baseType=\"variant\"><{vt}variant><{vt}lpwstr>"
      "file:///C:/Users/" +
      kHLink + "/x.docx</{vt}lpwstr></{vt}variant></{vt}vector></{ap}HLinks></{ap}Properties>";
  // Two custom properties. The second is named Company but carries kClient, a different marker
  // from kCompany in the app properties.
  const std::string custom =
      d +
      "<{op}Properties {xmlns:op}=\"http://schemas.openxmlformats.org/officeDocument/2006/custom-properties\" "
      "{xmlns:vt}=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
      "<{op}property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"2\" name=\"_AuthorEmail\">"
      "<{vt}lpwstr>" +
      kEmail +
      "</{vt}lpwstr></{op}property>"
      "<{op}property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"3\" name=\"Company\">"
      "<{vt}lpwstr>" +
      kClient + "</{vt}lpwstr></{op}property></{op}Properties>";
  const std::string w = std::string("{xmlns:w}=") + kWordNs;
  // The attached template and the mail-merge source are only relationship ids here, and their
  // paths with markers are in settings.xml.rels. The merge query and the document variable carry
  // markers directly.
  const std::string settings =
      d + "<{w}settings " + w + " {xmlns:r}=" + kRelNs +
      "><{w}attachedTemplate {r}id=\"rId1\"/>"
      "<{w}mailMerge><{w}mainDocumentType {w}val=\"formLetters\"/><{w}dataType {w}val=\"native\"/>"
      "<{w}query {w}val=\"SELECT * FROM `" +
      kMergeQuery +
      "$`\"/><{w}dataSource {r}id=\"rId2\"/></{w}mailMerge>"
      "<{w}docVars><{w}docVar {w}name=\"owner\" {w}val=\"DOMAIN\\" +
      kDocVar + "\"/></{w}docVars></{w}settings>";
  // Both targets are external. rId1 and rId2 match the r:id values in settings.
  const std::string settingsRels =
      d +
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
      "attachedTemplate\" Target=\"file:///C:\\Users\\" +
      kTemplateFolder +
      "\\AppData\\Roaming\\Microsoft\\Templates\\Contract.dotm\" TargetMode=\"External\"/>"
      "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
      "mailMergeSource\" Target=\"file:///C:/Users/" +
      kMergeSource +
      "/list.xlsx\" TargetMode=\"External\"/>"
      "</Relationships>";
  // The comment carries author, date and initials markers in attributes and kCommentText in its
  // body. Its id 0 matches the range and reference in the document.
  const std::string comments = d + "<{w}comments " + w + "><{w}comment {w}id=\"0\" {w}author=\"" + kCommentAuthor +
                               "\" {w}date=\"" + kDate + "\" {w}initials=\"" + kInitials + "\"><{w}p><{w}r><{w}t>" +
                               kCommentText + "</{w}t></{w}r></{w}p></{w}comment></{w}comments>";
  const std::string commentsExtensible =
      d +
      "<{w16cex}commentsExtensible {xmlns:w16cex}=\"http://schemas.microsoft.com/office/word/2018/wordml/cex\">"
      "<{w16cex}commentExtensible {w16cex}durableId=\"1\" {w16cex}dateUtc=\"" +
      kDate + "\"/></{w16cex}commentsExtensible>";
  // The person's author equals the comment author, and the presence user id wraps kPresenceId.
  const std::string people =
      d +
      "<{w15}people {xmlns:w15}=\"http://schemas.microsoft.com/office/word/2012/wordml\"><{w15}person {w15}author=\"" +
      kCommentAuthor + "\"><{w15}presenceInfo {w15}providerId=\"AD\" {w15}userId=\"S::" + kPresenceId +
      "@example.com\"/></{w15}person></{w15}people>";
  // One case per paragraph. In order: a permission range with kEditor as editor, a comment range
  // around an insertion and a deletion by kRevisionAuthor holding kDeletedText, vanished text, a
  // hyperlink through rId9, a complex AUTHOR field whose result is kFieldResult, an INCLUDETEXT
  // field whose path holds kFieldLink, and a drawing.
  const std::string document =
      d + "<{w}document " + w + " {xmlns:r}=" + kRelNs +
      " {xmlns:w16du}=\"http://schemas.microsoft.com/office/word/2023/wordml/word16du\"><{w}body>"
      "<{w}p><{w}permStart {w}id=\"1\" {w}ed=\"DOMAIN\\" +
      kEditor +
      "\"/><{w}r><{w}t>Visible</{w}t></{w}r>"
      "<{w}permEnd {w}id=\"1\"/></{w}p>"
      "<{w}p><{w}commentRangeStart {w}id=\"0\"/><{w}ins {w}id=\"2\" {w}author=\"" +
      kRevisionAuthor + "\" {w}date=\"" + kDate + "\" {w16du}dateUtc=\"" + kDate +
      "\"><{w}r><{w}t>added</{w}t></{w}r></{w}ins>"
      "<{w}del {w}id=\"3\" {w}author=\"" +
      kRevisionAuthor + "\" {w}date=\"" + kDate + "\"><{w}r><{w}delText>" + kDeletedText +
      "</{w}delText></{w}r></{w}del><{w}commentRangeEnd {w}id=\"0\"/>"
      "<{w}r><{w}commentReference {w}id=\"0\"/></{w}r></{w}p>"
      "<{w}p><{w}r><{w}rPr><{w}vanish/></{w}rPr><{w}t>" +
      kHiddenText +
      "</{w}t></{w}r></{w}p>"
      "<{w}p><{w}hyperlink {r}id=\"rId9\"><{w}r><{w}t>link</{w}t></{w}r></{w}hyperlink></{w}p>"
      "<{w}p><{w}r><{w}fldChar {w}fldCharType=\"begin\"/></{w}r><{w}r><{w}instrText> AUTHOR </{w}instrText></{w}r>"
      "<{w}r><{w}fldChar {w}fldCharType=\"separate\"/></{w}r><{w}r><{w}t>" +
      kFieldResult +
      "</{w}t></{w}r>"
      "<{w}r><{w}fldChar {w}fldCharType=\"end\"/></{w}r></{w}p>"
      "<{w}p><{w}fldSimple {w}instr=\" INCLUDETEXT &quot;C:\\\\Users\\\\" +
      kFieldLink +
      "\\\\a.docx&quot; \"><{w}r><{w}t>included</{w}t></{w}r></{w}fldSimple></{w}p>"
      "<{w}p><{w}r><{w}drawing>picture</{w}drawing></{w}r></{w}p></{w}body></{w}document>";
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  // Ids follow the references in the parts: rId9 is the document's hyperlink, and rId8 and rId10
  // are the embedded packages, whose file names are the kEmbedded and kEmbeddedSheet markers. rId6
  // and rId7 point at the planted pictures.
  const std::string documentRels =
      d +
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"" +
      rel +
      "settings\" Target=\"settings.xml\"/>"
      "<Relationship Id=\"rId2\" Type=\"" +
      rel +
      "comments\" Target=\"comments.xml\"/>"
      "<Relationship Id=\"rId3\" Type=\"http://schemas.microsoft.com/office/2011/relationships/people\" "
      "Target=\"people.xml\"/>"
      "<Relationship Id=\"rId4\" Type=\"http://schemas.microsoft.com/office/2018/08/relationships/"
      "commentsExtensible\" Target=\"commentsExtensible.xml\"/>"
      "<Relationship Id=\"rId5\" Type=\"" +
      rel +
      "customXml\" Target=\"../customXml/item1.xml\"/>"
      "<Relationship Id=\"rId6\" Type=\"" +
      rel +
      "image\" Target=\"media/image1.png\"/>"
      "<Relationship Id=\"rId7\" Type=\"" +
      rel +
      "image\" Target=\"media/image2.jpeg\"/>"
      "<Relationship Id=\"rId8\" Type=\"" +
      rel + "package\" Target=\"embeddings/" + std::string(kEmbedded) +
      ".docx\"/>"
      "<Relationship Id=\"rId10\" Type=\"" +
      rel + "package\" Target=\"embeddings/" + std::string(kEmbeddedSheet) +
      ".xlsx\"/>"
      "<Relationship Id=\"rId9\" Type=\"" +
      rel + "hyperlink\" Target=\"file:///C:/Users/" + kLocalLink +
      "/doc.docx\" TargetMode=\"External\"/></Relationships>";
  // The core relationship target is absolute and built from corePart, so it names whichever
  // location the form chose.
  const std::string packageRels =
      d +
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"" +
      rel +
      "officeDocument\" Target=\"word/document.xml\"/>"
      "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
      "core-properties\" Target=\"/" +
      corePart +
      "\"/>"
      "<Relationship Id=\"rId3\" Type=\"" +
      rel +
      "extended-properties\" Target=\"docProps/app.xml\"/>"
      "<Relationship Id=\"rId4\" Type=\"" +
      rel +
      "custom-properties\" Target=\"docProps/custom.xml\"/>"
      "</Relationships>";
  // rels and xml parts get Defaults, and png, jpeg and psmdcp Defaults cover the pictures and the
  // psmdcp core part. The document, custom properties and item properties get Overrides.
  const std::string types =
      d +
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Default Extension=\"png\" ContentType=\"image/png\"/><Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/>"
      "<Default Extension=\"psmdcp\" ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
      "<Override PartName=\"/word/document.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
      "<Override PartName=\"/docProps/custom.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.custom-properties+xml\"/>"
      "<Override PartName=\"/customXml/itemProps1.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.customXmlProperties+xml\"/>"
      "</Types>";
  // The custom XML item carries kAccountId. Its relationship names itemProps1.xml, which has the
  // Override above.
  const std::string customXml =
      d + "<user><displayName>Jane</displayName><accountId>" + kAccountId + "</accountId></user>";
  const std::string customXmlProps = d +
                                     "<ds:datastoreItem ds:itemID=\"{11111111-2222-3333-4444-555555555555}\" "
                                     "xmlns:ds=\"http://schemas.openxmlformats.org/officeDocument/2006/customXml\"/>";
  const std::string customXmlRels =
      d +
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"" +
      rel + "customXmlProps\" Target=\"itemProps1.xml\"/></Relationships>";

  // Applies the form's prefixes to a part and re-encodes it only in the utf16 form when utf16Form
  // is set. Parts built without this lambda have no placeholders and stay as written.
  auto part = [&](const std::string& text, bool utf16Form) {
    const std::string prefixed = Prefixed(text, form);
    return utf16Form && form == PlantedForm::kUtf16 ? Utf16Part(prefixed) : prefixed;
  };
  // In the utf16 form the core, app, custom, settings and comments parts are UTF-16, while the
  // document, commentsExtensible and people parts stay UTF-8. corePart makes the core entry's name
  // depend on the form.
  return {
      {"[Content_Types].xml", types},
      {"_rels/.rels", packageRels},
      {corePart, part(core, true)},
      {"docProps/app.xml", part(app, true)},
      {"docProps/custom.xml", part(custom, true)},
      {"word/document.xml", part(document, false)},
      {"word/_rels/document.xml.rels", documentRels},
      {"word/settings.xml", part(settings, true)},
      {"word/_rels/settings.xml.rels", settingsRels},
      {"word/comments.xml", part(comments, true)},
      {"word/commentsExtensible.xml", part(commentsExtensible, false)},
      {"word/people.xml", part(people, false)},
      {"word/media/image1.png", PlantedPng()},
      {"word/media/image2.jpeg", PlantedJpeg()},
      {"word/embeddings/" + std::string(kEmbedded) + ".docx", PlantedEmbeddedDocument()},
      {"word/embeddings/" + std::string(kEmbeddedSheet) + ".xlsx", PlantedEmbeddedWorkbook()},
      {"customXml/item1.xml", customXml},
      {"customXml/itemProps1.xml", customXmlProps},
      {"customXml/_rels/item1.xml.rels", customXmlRels},
  };
}

namespace {

// Entries without a name, a stat or an openable file are skipped. The rest are read whole by their
// stat size, under their raw stored names.
std::vector<std::pair<std::string, std::string>> ArchiveEntries(zip_t* archive) {
  std::vector<std::pair<std::string, std::string>> entries;
  for (zip_int64_t i = 0, count = zip_get_num_entries(archive, 0); i < count; ++i) {
    const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    zip_stat_t stat;
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    if (!name || zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0 || !file) {
      if (file) zip_fclose(file);
      continue;
    }
    std::string bytes(stat.size, '\0');
    const zip_int64_t got = zip_fread(file, &bytes[0], stat.size);
    zip_fclose(file);
    if (got >= 0) bytes.resize(static_cast<size_t>(got));
    entries.emplace_back(name, bytes);
  }
  return entries;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> PackageBytes(const std::string& path) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
  // An archive that cannot be opened gives an empty list, the same result as an archive with no
  // entries.
  if (!archive) return {};
  auto entries = ArchiveEntries(archive);
  zip_close(archive);
  return entries;
}

std::vector<std::pair<std::string, std::string>> ZipEntries(const std::string& bytes) {
  zip_error_t error;
  zip_error_init(&error);
  // The buffer refers to the caller's bytes without copying them, so they must outlive the
  // archive.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  zip_error_fini(&error);
  // On success the archive owns the source, so only a source that no archive took over is freed
  // here.
  if (!archive) {
    if (source) zip_source_free(source);
    return {};
  }
  auto entries = ArchiveEntries(archive);
  // zip_discard closes the read-only archive and releases its source with it.
  zip_discard(archive);
  return entries;
}

std::vector<std::pair<std::string, std::string>> PackageTexts(const std::string& path) {
  std::vector<std::pair<std::string, std::string>> entries = PackageBytes(path);
  // The entries of an embedded package follow it, named "outer: inner".
  for (size_t i = 0, count = entries.size(); i < count; ++i) {
    // count is fixed before the loop, so only packages among the outer entries are unpacked, one
    // level deep. Their entries come after every outer one, for example
    // "word/embeddings/PlantedEmbedded.docx: docProps/core.xml". The test is the zip local-header
    // signature at the start.
    if (entries[i].second.compare(0, 4, "PK\x03\x04", 4) != 0) continue;
    for (auto& [name, bytes] : ZipEntries(entries[i].second))
      entries.emplace_back(entries[i].first + ": " + name, bytes);
  }
  for (auto& [name, bytes] : entries) {
    // A part counts as UTF-16 little-endian when it starts with the FF FE mark, or with '<'
    // followed by a zero byte when the mark is absent. Every other part, nested entries included,
    // stays as stored.
    if (bytes.size() < 2 || !((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '<' && bytes[1] == '\0')))
      continue;
    std::string narrow;
    // Keeps the low byte of each 16-bit unit after the mark. A unit with a non-zero high byte
    // becomes '?' and an odd trailing byte is dropped; for example, FF FE 3C 00 61 00 gives "<a".
    // The declaration still reads UTF-16 afterwards.
    for (size_t i = (bytes[0] == '\xFF' ? 2 : 0); i + 1 < bytes.size(); i += 2) {
      if (bytes[i + 1] == '\0')
        narrow += bytes[i];
      else
        narrow += '?';
    }
    bytes = narrow;
  }
  return entries;
}
