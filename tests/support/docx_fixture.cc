/*
 * Builds .docx packages for tests with libzip from ordered name-and-text lists, assembles the XML
 * parts those lists hold, and offers file helpers for reading, comparing and listing what the code
 * under test writes. WritePackage is the one archive writer behind both WriteDocx forms;
 * MinimalDocxEntries and DocxWith produce the entry lists it takes, and the Xml helpers wrap inner
 * XML in each part's root element and namespaces. TempDir gives each test its own folder under the
 * system temporary directory.
 */
#include "support/docx_fixture.h"

#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/platform.h"
#include "text/text_codec.h"

namespace fs = std::filesystem;

namespace {

// With no `stored` list libzip chooses each entry's method.
bool WritePackage(const std::string& path, const FixtureEntries& entries, const std::set<std::string>* stored) {
  // Removed first so that nothing of an older file at the path survives; a failed remove, such as
  // for no file, is ignored.
  std::remove(path.c_str());
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) return false;
  for (const auto& [name, text] : entries) {
    // The source points into the entry's text without copying it, and libzip reads it when the
    // archive is closed, so `entries` must stay alive until zip_close below.
    zip_source_t* source = zip_source_buffer(archive, text.data(), text.size(), 0);
    if (!source) {
      zip_discard(archive);
      return false;
    }
    zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_RAW);
    if (index < 0) {
      // A source that zip_file_add refused still belongs to the caller and is freed here; one that
      // was added belongs to the archive.
      zip_source_free(source);
      zip_discard(archive);
      return false;
    }
    // Only with a `stored` list is the method set: named entries stored, all others deflated.
    if (stored && zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                           stored->count(name) ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) != 0) {
      // zip_discard drops the archive without writing it.
      zip_discard(archive);
      return false;
    }
  }
  return zip_close(archive) == 0;
}

}  // namespace

bool WriteDocx(const std::string& path, const FixtureEntries& entries) { return WritePackage(path, entries, nullptr); }

bool WriteDocx(const std::string& path, const FixtureEntries& entries, const std::set<std::string>& stored) {
  return WritePackage(path, entries, &stored);
}

FixtureEntries MinimalDocxEntries(const std::string& bodyText) {
  // The body text goes into w:t unescaped, so it must already be valid XML character data.
  return {
      {"[Content_Types].xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
       "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
       "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
       "<Override PartName=\"/word/document.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
       "</Types>"},
      {"_rels/.rels",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" "
       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
       "Target=\"word/document.xml\"/></Relationships>"},
      {"word/document.xml", DocumentXml("<w:p><w:r><w:t>" + bodyText + "</w:t></w:r></w:p>")},
  };
}

FixtureEntries DocxWith(const FixtureEntries& extra) {
  FixtureEntries entries = MinimalDocxEntries();
  // Each extra entry replaces, in place, every entry of the same name, or is appended in the given
  // order: extras for word/document.xml and docProps/core.xml give three entries, the document
  // changed in place and the core part added fourth.
  for (const auto& [name, text] : extra) {
    bool replaced = false;
    for (auto& entry : entries) {
      if (entry.first == name) {
        entry.second = text;
        replaced = true;
      }
    }
    if (!replaced) entries.emplace_back(name, text);
  }
  return entries;
}

std::string CoreXml(const std::string& inner) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<cp:coreProperties "
         "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
         "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">" +
         inner + "</cp:coreProperties>";
}

std::string AppXml(const std::string& inner) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
         "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">" +
         inner + "</Properties>";
}

std::string SettingsXml(const std::string& inner) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" +
         inner + "</w:settings>";
}

std::string DocumentXml(const std::string& bodyInner) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
         bodyInner + "</w:body></w:document>";
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(fs::u8path(path), std::ios::binary);
  if (!in) return "";
  // Sized once and read straight in: the tests read documents of many
  // megabytes, which a copy through a string stream grew by doubling and
  // then copied again.
  std::error_code ec;
  const uintmax_t size = fs::file_size(fs::u8path(path), ec);
  // When the size cannot be had the string starts empty and the loop below reads everything.
  std::string bytes(ec ? 0 : static_cast<size_t>(size), '\0');
  in.read(&bytes[0], static_cast<std::streamsize>(bytes.size()));
  // Trimmed to what was read, for a file that shrank after it was measured.
  bytes.resize(static_cast<size_t>(in.gcount()));
  // Whatever the size did not tell (a file still growing, a device).
  char chunk[1 << 16];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) bytes.append(chunk, static_cast<size_t>(in.gcount()));
  return bytes;
}

bool FileHolds(const std::string& path, std::string_view bytes) {
  std::error_code ec;
  // A length mismatch or an unreadable size returns false before any byte is read.
  if (fs::file_size(fs::u8path(path), ec) != bytes.size() || ec) return false;
  std::ifstream in(fs::u8path(path), std::ios::binary);
  char chunk[1 << 16];
  size_t at = 0;
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    const size_t got = static_cast<size_t>(in.gcount());
    // Each chunk is compared against the same span of `bytes`, starting at offset `at`.
    if (bytes.compare(at, got, chunk, got) != 0) return false;
    at += got;
  }
  return at == bytes.size();
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(fs::u8path(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The stream's state after the write; the file is closed when `out` goes out of scope.
  return static_cast<bool>(out);
}

std::vector<std::string> FolderEntries(const std::string& dir) {
  std::vector<std::string> names;
  // The folder must exist: this iterator form takes no error code and throws on failure.
  for (const auto& item : fs::directory_iterator(fs::u8path(dir))) names.push_back(item.path().filename().u8string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> ListEntries(const std::string& path) {
  std::vector<std::string> names;
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (!archive) return names;
  zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    // A name libzip cannot give is kept as "" so the list has one item per entry, in index order.
    names.emplace_back(name ? name : "");
  }
  zip_discard(archive);
  return names;
}

TempDir::TempDir() {
  // Shared by every TempDir in the process, and joined with the process id, so folders of parallel
  // processes and of one process differ: process 4711 makes t4711-0, then t4711-1 and so on.
  static std::atomic<int> counter{0};
  fs::path base = fs::temp_directory_path() / "quillet-tests";
  fs::create_directories(base);
  // Loops until create_directory makes a new folder; it returns false for a name that already
  // exists, and the counter then moves on.
  for (;;) {
    fs::path candidate = base / ("t" + std::to_string(CurrentProcessId()) + "-" + std::to_string(counter.fetch_add(1)));
    std::error_code ec;
    if (fs::create_directory(candidate, ec)) {
      path_ = candidate.generic_u8string();
      return;
    }
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // Removes the folder and everything in it, ignoring errors.
  fs::remove_all(fs::u8path(path_), ec);
}

std::u16string U16(const std::string& utf8) {
  std::u16string wide;
  // The result of Utf8ToWide is not checked; whatever it leaves in `wide` is returned.
  Utf8ToWide(utf8, &wide);
  return wide;
}
