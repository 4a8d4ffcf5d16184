// Eight host threads at once, as a file manager drives the plug-in: value
// requests for several files, stop and unload notices, state notices,
// language changes and edits of other files, all interleaved. Every answer
// must be one that a calm, single-threaded reading of its file gives (or,
// while a stop was in flight, what a walk cut short at a part boundary
// gives); nothing may deadlock, and each edited file ends with the last
// value set.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "analysis/document_cache.h"
#include "contract/exports.h"
#include "host/translation.h"
#include "plugin/field_catalogue.h"
#include "support/docx_fixture.h"
#include "support/host_test_support.h"

namespace {

constexpr int kThreads = 8;
constexpr int kRoundsPerThread = 1000;
constexpr int kAnswerBytes = 1024;

// ---------------------------------------------------------------- answers

/// What the host receives from one value request: the result code and the
/// bytes that code says were written.
struct Answer {
  int result = ft_fieldempty;
  std::string bytes;
  bool operator==(const Answer& other) const { return result == other.result && bytes == other.bytes; }
};

std::string Describe(const Answer& a) {
  std::string text = "result " + std::to_string(a.result) + " [";
  for (unsigned char c : a.bytes) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02x", c);
    text += hex;
  }
  return text + "]";
}

void PrintTo(const Answer& a, std::ostream* out) { *out << Describe(a); }

/// One way the host asks for a field.
struct Request {
  int field;
  int unit;
  bool narrow;
};

std::string Describe(const Request& q) {
  return std::string(FieldCatalogue[q.field].name) + " unit " + std::to_string(q.unit) +
         (q.narrow ? " narrow" : " wide");
}

bool IsDateField(int field) { return field == FIELD_CREATED || field == FIELD_MODIFIED || field == FIELD_PRINTED; }

bool IsChoiceField(int field) {
  return field == FIELD_AUTO_UPDATE_STYLES || field == FIELD_ANONYMISATION ||
         field == FIELD_TRACK_CHANGES_ENABLED_DISABLED;
}

/// The fields whose value comes from the walk over the word parts, the only
/// ones a stop can change.
bool IsWalkedField(int field) {
  return field == FIELD_CONTAINS_TRACKED_CHANGES ||
         (field >= FIELD_TRACKED_CHANGES_AUTHORS && field <= FIELD_TOTAL_FORMATTING_CHANGES);
}

/// The counts, which a stop noticed before their walk starts leaves empty.
bool IsCountField(int field) { return field >= FIELD_TOTAL_REVISIONS && field <= FIELD_TOTAL_FORMATTING_CHANGES; }

std::vector<Request> AllRequests() {
  std::vector<Request> requests;
  for (int field = 0; field < kFieldCount; ++field) {
    requests.push_back({field, 0, false});
    requests.push_back({field, 0, true});
    if (IsDateField(field)) {
      for (int unit = 1; unit <= 12; ++unit) requests.push_back({field, unit, false});
      requests.push_back({field, 3, true});
      requests.push_back({field, 10, true});
    }
    if (IsChoiceField(field)) requests.push_back({field, -1, false});
  }
  return requests;
}

const Request kProtectionRequest = {FIELD_DOCUMENT_PROTECTION, 0, false};

struct Document {
  std::string path;
  std::u16string widePath;
  /// Per request: every answer the request may get while no stop is in
  /// flight (more than one only where the text follows the host language).
  std::vector<std::vector<Answer>> calm;
  /// Per request: what it may get while a stop is in flight.
  std::vector<std::vector<Answer>> stopped;
  /// The protection field, wide, in each host language.
  std::vector<Answer> protectionByLanguage;
};

Answer Ask(const std::string& path, const std::u16string& widePath, const Request& q) {
  alignas(8) unsigned char buffer[kAnswerBytes];
  std::memset(buffer, 0xA5, sizeof buffer);
  Answer a;
  a.result = q.narrow ? ContentGetValue(path.c_str(), q.field, q.unit, buffer, kAnswerBytes, 0)
                      : ContentGetValueW(widePath.c_str(), q.field, q.unit, buffer, kAnswerBytes, 0);
  const char* bytes = reinterpret_cast<const char*>(buffer);
  switch (a.result) {
    case ft_numeric_32:
    case ft_boolean:
      a.bytes.assign(bytes, 4);
      break;
    case ft_datetime:
      a.bytes.assign(bytes, 8);
      break;
    case ft_string:
    case ft_multiplechoice:
      a.bytes.assign(bytes, strnlen(bytes, kAnswerBytes));
      break;
    case ft_stringw: {
      size_t units = 0;
      while (units < kAnswerBytes / 2 && (buffer[2 * units] != 0 || buffer[2 * units + 1] != 0)) ++units;
      a.bytes.assign(bytes, 2 * units);
      break;
    }
    default:
      break;
  }
  return a;
}

void AddOnce(std::vector<Answer>* answers, const Answer& a) {
  for (const Answer& present : *answers) {
    if (present == a) return;
  }
  answers->push_back(a);
}

bool Contains(const std::vector<Answer>& answers, const Answer& a) {
  for (const Answer& present : answers) {
    if (present == a) return true;
  }
  return false;
}

// ---------------------------------------------------------------- fixtures

std::string Paragraphs(int count, int shift) {
  std::string body;
  for (int i = 0; i < count; ++i) {
    const std::string author = "Reviser " + std::to_string((i + shift) % 5);
    const std::string id = std::to_string(i);
    switch ((i + shift) % 4) {
      case 0:
        body += "<w:p><w:ins w:id=\"" + id + "\" w:author=\"" + author + "\"><w:r><w:t>added words " + id +
                "</w:t></w:r></w:ins></w:p>";
        break;
      case 1:
        body += "<w:p><w:del w:id=\"" + id + "\" w:author=\"" + author + "\"><w:r><w:delText>gone " + id +
                "</w:delText></w:r></w:del></w:p>";
        break;
      case 2:
        body += "<w:p><w:r><w:rPr><w:b/><w:rPrChange w:id=\"" + id + "\" w:author=\"" + author +
                "\"><w:rPr><w:i/></w:rPr></w:rPrChange></w:rPr><w:t>restyled</w:t></w:r></w:p>";
        break;
      default:
        body += "<w:p><w:r><w:t>plain text of paragraph " + id + "</w:t></w:r></w:p>";
        break;
    }
  }
  return body;
}

std::string WordPart(const char* root, const std::string& inner) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<") + root +
         " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" + inner + "</" + root + ">";
}

/// The documents the threads read: one of each kind the host meets.
std::vector<std::pair<std::string, FixtureEntries>> ReadDocuments() {
  const std::string core = CoreXml(
      "<dc:title>Budget \xD0\x9F\xD0\xBB\xD0\xB0\xD0\xBD</dc:title><dc:creator>Ann Caf\xC3\xA9</dc:creator>"
      "<cp:revision>9</cp:revision><cp:lastModifiedBy>Bob</cp:lastModifiedBy>"
      "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2019-03-05T11:22:33Z</dcterms:created>"
      "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">2021-12-31T23:59:59Z</dcterms:modified>");
  const std::string app = AppXml("<Pages>3</Pages><Words>420</Words><Company>Acme</Company><TotalTime>17</TotalTime>");
  return {
      {"plain.docx", DocxWith({{"docProps/core.xml", core},
                               {"docProps/app.xml", app},
                               {"word/settings.xml", SettingsXml("<w:trackRevisions/><w:linkStyles/>")}})},
      {"tracked.docx", DocxWith({{"word/document.xml", DocumentXml(Paragraphs(12, 0))},
                                 {"docProps/core.xml", CoreXml("<dc:title>Tracked</dc:title>")},
                                 {"word/footnotes.xml",
                                  WordPart("w:footnotes",
                                           "<w:footnote><w:p><w:moveFrom w:id=\"90\" w:author=\"Mover\"><w:r><w:t>x"
                                           "</w:t></w:r></w:moveFrom></w:p></w:footnote>")},
                                 {"word/header1.xml", WordPart("w:hdr", Paragraphs(6, 1))}})},
      // Several parts, the first of them long, so that walks take a while
      // and a stop can land between any two of them.
      {"large.docx",
       DocxWith({{"word/document.xml", DocumentXml(Paragraphs(6000, 2))},
                 {"word/header1.xml", WordPart("w:hdr", Paragraphs(40, 3))},
                 {"word/footnotes.xml", WordPart("w:footnotes", "<w:footnote>" + Paragraphs(300, 1) + "</w:footnote>")},
                 {"word/endnotes.xml", WordPart("w:endnotes", "<w:endnote>" + Paragraphs(25, 0) + "</w:endnote>")},
                 {"docProps/app.xml", app}})},
      {"protected.docx",
       DocxWith({{"word/document.xml",
                  DocumentXml("<w:p><w:r><w:rPr><w:vanish/></w:rPr><w:t>secret</w:t></w:r></w:p>" + Paragraphs(8, 3))},
                 {"word/settings.xml", SettingsXml("<w:documentProtection w:edit=\"readOnly\" w:enforcement=\"1\"/>"
                                                   "<w:removePersonalInformation/>")},
                 {"word/comments.xml",
                  WordPart("w:comments", "<w:comment w:id=\"1\" w:author=\"Critic\"/><w:comment w:id=\"2\"/>")}})},
      // Parts that do not parse, among parts that do.
      {"broken-parts.docx", DocxWith({{"docProps/core.xml", "<cp:coreProperties><dc:title>unclosed"},
                                      {"word/document.xml", DocumentXml(Paragraphs(10, 1)) + "<trailing"},
                                      {"word/footer1.xml", WordPart("w:ftr", Paragraphs(4, 0))}})},
  };
}

/// The entries the revision walk visits, in directory order.
bool IsWordPartName(const std::string& name) {
  return name.compare(0, 5, "word/") == 0 && name.find(".xml") != std::string::npos;
}

/// The package as far as a walk stopped after `keep` word parts had seen it.
FixtureEntries WordPartsPrefix(const FixtureEntries& entries, size_t keep) {
  FixtureEntries prefix;
  size_t seen = 0;
  for (const auto& entry : entries) {
    if (IsWordPartName(entry.first) && seen++ >= keep) continue;
    prefix.push_back(entry);
  }
  return prefix;
}

size_t WordPartCount(const FixtureEntries& entries) {
  size_t count = 0;
  for (const auto& entry : entries) count += IsWordPartName(entry.first) ? 1 : 0;
  return count;
}

/// The host's configuration in one language: a main configuration naming the
/// language file, and the plug-in configuration beside it.
struct HostLanguage {
  const char* languageFile;
  std::string contplugPath;
};

// ---------------------------------------------------------------- the test

class ThreadStress : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearDocumentCache();
    std::string built;
    if (GetEnvironmentValue("QUILLET_BUILD_DIR", &built) && FileExists(built + "/Quillet.lng")) {
      // This test program stands in for the plug-in module.
      ASSERT_TRUE(WriteFileBytes(lng_, ReadFileBytes(built + "/Quillet.lng")));
      wroteLng_ = true;
    }
    languages_ = {{"LANG_ENU.LNG", ""}, {"LANG_DEU.LNG", ""}, {"Language\\wcmd_rus.lng", ""}, {"WCMD_FRA.LNG", ""}};
    for (size_t i = 0; i < languages_.size(); ++i) {
      const std::string folder = dir_.File("host" + std::to_string(i));
      std::filesystem::create_directory(host_test::FsPath(folder));
      ASSERT_TRUE(WriteFileBytes(folder + "/wincmd.ini",
                                 std::string("[Configuration]\r\nLanguageIni=") + languages_[i].languageFile + "\r\n"));
      ASSERT_TRUE(WriteFileBytes(folder + "/contplug.ini", "[Quillet]\r\n"));
      languages_[i].contplugPath = folder + "/contplug.ini";
    }
  }
  void TearDown() override {
    if (wroteLng_) std::remove(lng_.c_str());
    ClearDocumentCache();
  }

  void SpeakLanguage(size_t index) {
    ContentDefaultParamStruct params = {};
    params.size = sizeof params;
    const std::string& path = languages_[index].contplugPath;
    path.copy(params.DefaultIniName, sizeof params.DefaultIniName - 1);
    ContentSetDefaultParams(&params);
  }

  Document Prepare(const std::string& name, const FixtureEntries* entries, const std::vector<Request>& requests) {
    Document doc;
    doc.path = dir_.File(name);
    doc.widePath = U16(doc.path);
    if (entries) {
      EXPECT_TRUE(WriteDocx(doc.path, *entries)) << name;
    }
    doc.calm.resize(requests.size());
    doc.stopped.resize(requests.size());
    for (size_t lang = 0; lang < languages_.size(); ++lang) {
      SpeakLanguage(lang);
      doc.protectionByLanguage.push_back(Ask(doc.path, doc.widePath, kProtectionRequest));
      for (size_t r = 0; r < requests.size(); ++r) {
        if (lang > 0 && requests[r].field != FIELD_DOCUMENT_PROTECTION) continue;
        AddOnce(&doc.calm[r], Ask(doc.path, doc.widePath, requests[r]));
      }
    }
    for (size_t r = 0; r < requests.size(); ++r) {
      doc.stopped[r] = doc.calm[r];
      if (IsCountField(requests[r].field)) AddOnce(&doc.stopped[r], Answer());
    }
    // What a walk cut short after each word part gives, read from a package
    // holding only the parts before the cut.
    if (entries) {
      const std::string cut = dir_.File("cut-" + name);
      const std::u16string wideCut = U16(cut);
      for (size_t keep = 0; keep < WordPartCount(*entries); ++keep) {
        EXPECT_TRUE(WriteDocx(cut, WordPartsPrefix(*entries, keep)));
        ClearDocumentCache();  // same name, new content
        for (size_t r = 0; r < requests.size(); ++r) {
          if (IsWalkedField(requests[r].field)) AddOnce(&doc.stopped[r], Ask(cut, wideCut, requests[r]));
        }
      }
    }
    ClearDocumentCache();
    return doc;
  }

  host_test::ScopedHostSettings settings_;
  host_test::ScopedEnv appdata_{"APPDATA", nullptr};
  host_test::ScopedEnv localAppdata_{"LOCALAPPDATA", nullptr};
  TempDir dir_;
  TempDir logDir_;
  host_test::ScopedLogFolder log_{logDir_.path()};
  std::string lng_ = GetPluginLngPath();
  bool wroteLng_ = false;
  std::vector<HostLanguage> languages_;
};

/// What one thread saw and did, looked at after all have finished.
struct ThreadReport {
  std::vector<std::string> faults;
  int requests = 0;
  int requestsDuringStops = 0;
  int edits = 0;
  std::u16string lastTitle;
  const char* lastTrackMode = nullptr;
};

TEST_F(ThreadStress, EveryAnswerIsOneConsistentReadingOfItsFile) {
  const std::vector<Request> requests = AllRequests();
  std::vector<Document> docs;
  for (const auto& [name, entries] : ReadDocuments()) docs.push_back(Prepare(name, &entries, requests));
  {
    // A package cut off before its directory, and a file that is no package.
    auto [name, entries] = ReadDocuments().front();
    const std::string path = dir_.File("truncated.docx");
    ASSERT_TRUE(WriteDocx(path, entries));
    const std::string bytes = ReadFileBytes(path);
    ASSERT_TRUE(WriteFileBytes(path, bytes.substr(0, bytes.size() * 3 / 5)));
    docs.push_back(Prepare("truncated.docx", nullptr, requests));
    ASSERT_TRUE(WriteFileBytes(dir_.File("notes.txt"), "not a package"));
    docs.push_back(Prepare("notes.txt", nullptr, requests));
  }
  // Each thread edits a file of its own that no thread reads.
  std::vector<std::string> edited;
  for (int t = 0; t < kThreads; ++t) {
    edited.push_back(dir_.File("edited-" + std::to_string(t) + ".docx"));
    ASSERT_TRUE(WriteDocx(edited.back(), DocxWith({{"docProps/core.xml", CoreXml("<dc:title>start</dc:title>")},
                                                   {"word/settings.xml", SettingsXml("<w:zoom w:percent=\"90\"/>")}})));
  }
  auto named = [&](const char* name) -> const Document& {
    for (const Document& doc : docs) {
      if (doc.path == dir_.File(name)) return doc;
    }
    return docs.front();
  };
  // The walk must have something to find, in more than one part.
  const Document& large = named("large.docx");
  ASSERT_EQ(large.path, dir_.File("large.docx"));
  size_t totalRevisions = 0;
  while (requests[totalRevisions].field != FIELD_TOTAL_REVISIONS) ++totalRevisions;
  ASSERT_EQ(large.calm[totalRevisions].front().result, ft_numeric_32);
  // Empty, the count after no part, and one count after each of the parts.
  EXPECT_GE(large.stopped[totalRevisions].size(), 5u);
  // With the language file present, the protection text follows the host.
  if (wroteLng_) {
    EXPECT_FALSE(named("protected.docx").protectionByLanguage[0] == named("protected.docx").protectionByLanguage[1]);
  }
  const size_t firstLanguage = 1;
  SpeakLanguage(firstLanguage);

  std::atomic<uint64_t> stopsBegun{0};
  std::atomic<uint64_t> stopsEnded{0};
  std::mutex hostConfigMutex;  // the host names its configuration from one thread at a time
  size_t lastLanguage = firstLanguage;
  std::vector<ThreadReport> reports(kThreads);

  auto work = [&](int t) {
    ThreadReport& report = reports[t];
    std::minstd_rand rng(static_cast<uint32_t>(1 + 7919 * t));
    for (int round = 0; round < kRoundsPerThread; ++round) {
      const uint32_t pick = static_cast<uint32_t>(rng() % 100);
      const Document& doc = docs[rng() % docs.size()];
      if (pick < 72) {
        const size_t r = rng() % requests.size();
        const uint64_t endedBefore = stopsEnded.load();
        const Answer a = Ask(doc.path, doc.widePath, requests[r]);
        const bool duringStop = stopsBegun.load() != endedBefore;
        report.requests++;
        report.requestsDuringStops += duringStop ? 1 : 0;
        if (!Contains(duringStop ? doc.stopped[r] : doc.calm[r], a) && report.faults.size() < 10) {
          report.faults.push_back(doc.path + " " + Describe(requests[r]) + (duringStop ? " (stop in flight)" : "") +
                                  ": " + Describe(a) + ", expected " + Describe(doc.calm[r].front()));
        }
      } else if (pick < 82) {
        stopsBegun.fetch_add(1);
        if (pick < 80) {
          ContentStopGetValueW(doc.widePath.c_str());
        } else {
          ContentPluginUnloading();
        }
        stopsEnded.fetch_add(1);
      } else if (pick < 90) {
        static const int kStates[] = {contst_readnewdir, contst_refreshpressed, contst_showhint};
        const int state = kStates[rng() % 3];
        if (pick % 2 == 0) {
          ContentSendStateInformationW(state, doc.widePath.c_str());
        } else {
          ContentSendStateInformation(state, doc.path.c_str());
        }
      } else if (pick < 94) {
        std::lock_guard<std::mutex> lock(hostConfigMutex);
        lastLanguage = rng() % languages_.size();
        SpeakLanguage(lastLanguage);
      } else {
        int result;
        if (pick % 2 == 0) {
          std::u16string title =
              U16("Thread " + std::to_string(t) + " round " + std::to_string(round) + " \xE2\x9C\x93");
          result = ContentSetValueW(U16(edited[t]).c_str(), FIELD_TITLE, 0, ft_stringw, &title[0], 0);
          report.lastTitle = title;
        } else {
          const char* mode =
              report.lastTrackMode && std::strcmp(report.lastTrackMode, "Enabled") == 0 ? "Disabled" : "Enabled";
          result = ContentSetValueW(U16(edited[t]).c_str(), FIELD_TRACK_CHANGES_ENABLED_DISABLED, 0, ft_multiplechoice,
                                    const_cast<char*>(mode), 0);
          report.lastTrackMode = mode;
        }
        report.edits++;
        if (result != ft_setsuccess && report.faults.size() < 10) {
          report.faults.push_back(edited[t] + ": edit answered " + std::to_string(result));
        }
      }
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(work, t);
  for (std::thread& thread : threads) thread.join();

  int total = 0, duringStops = 0, edits = 0;
  for (int t = 0; t < kThreads; ++t) {
    for (const std::string& fault : reports[t].faults) ADD_FAILURE() << "thread " << t << ": " << fault;
    total += reports[t].requests;
    duringStops += reports[t].requestsDuringStops;
    edits += reports[t].edits;
  }
  // How often a stop was in flight depends on the scheduler; it is recorded,
  // not asserted.
  RecordProperty("requests", total);
  RecordProperty("requestsDuringStops", duringStops);
  EXPECT_GT(edits, 0);

  // Quiet again: every answer is the calm one, so no cut-short walk was kept.
  for (const Document& doc : docs) {
    for (size_t r = 0; r < requests.size(); ++r) {
      const Answer a = Ask(doc.path, doc.widePath, requests[r]);
      EXPECT_TRUE(Contains(doc.calm[r], a)) << doc.path << " " << Describe(requests[r]) << ": " << Describe(a);
    }
  }
  // The host named its language last with its configuration: that language
  // speaks now, whatever refreshes ran meanwhile.
  const Document& protectedDoc = named("protected.docx");
  EXPECT_EQ(Ask(protectedDoc.path, protectedDoc.widePath, kProtectionRequest),
            protectedDoc.protectionByLanguage[lastLanguage])
      << "language " << languages_[lastLanguage].languageFile;

  // Each edited file holds what its thread set last.
  for (int t = 0; t < kThreads; ++t) {
    const std::u16string wide = U16(edited[t]);
    char16_t title[256] = {};
    ASSERT_EQ(ContentGetValueW(wide.c_str(), FIELD_TITLE, 0, title, sizeof title, 0), ft_stringw);
    EXPECT_EQ(std::u16string(title), reports[t].lastTitle.empty() ? u"start" : reports[t].lastTitle) << edited[t];
    char mode[64] = {};
    ASSERT_EQ(ContentGetValueW(wide.c_str(), FIELD_TRACK_CHANGES_ENABLED_DISABLED, 0, mode, sizeof mode, 0),
              ft_multiplechoice);
    EXPECT_STREQ(mode, reports[t].lastTrackMode ? reports[t].lastTrackMode : "Disabled") << edited[t];
  }
}

/// The title of a shared document as its owner sets it in a round.
std::u16string SharedTitle(int owner, int round) {
  return U16("Shared " + std::to_string(owner) + " round " + std::to_string(round));
}

/// The round a title answer names: -1 for the starting title, -2 for
/// anything that is no title of the owner's.
int RoundOfTitle(const Answer& a, int owner) {
  if (a.result != ft_stringw) return -2;
  std::string text;
  for (size_t i = 0; i + 1 < a.bytes.size(); i += 2) text += a.bytes[i + 1] == 0 ? a.bytes[i] : '?';
  if (text == "start") return -1;
  const std::string prefix = "Shared " + std::to_string(owner) + " round ";
  if (text.compare(0, prefix.size(), prefix) != 0 || text.size() == prefix.size()) return -2;
  for (size_t i = prefix.size(); i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return -2;
  }
  return std::stoi(text.substr(prefix.size()));
}

// More documents than the cache holds, read by every thread, some of them
// changed meanwhile by the thread that owns each. A load that began before a
// change must never put the old content back: the owner reads its own title
// right after each change, and no thread ever sees a shared document's title
// go back to an earlier round.
TEST_F(ThreadStress, MoreDocumentsThanTheCacheHoldsWhileSomeChange) {
  constexpr int kOwners = kThreads / 2;
  constexpr int kRounds = 600;
  const std::vector<Request> requests = AllRequests();
  std::vector<Document> docs;
  for (const auto& [name, entries] : ReadDocuments()) {
    docs.push_back(Prepare(name, &entries, requests));
    // The same content under other names: other cache keys, same answers.
    for (int copy = 1; copy <= 2; ++copy) {
      Document named = docs.back();
      named.path = dir_.File("copy" + std::to_string(copy) + "-" + name);
      named.widePath = U16(named.path);
      ASSERT_TRUE(WriteFileBytes(named.path, ReadFileBytes(docs.back().path)));
      docs.push_back(named);
    }
  }
  ASSERT_GT(docs.size(), kCachedDocumentCount);
  std::vector<std::string> shared;
  for (int owner = 0; owner < kOwners; ++owner) {
    shared.push_back(dir_.File("shared-" + std::to_string(owner) + ".docx"));
    // Many comments make its load slow enough to be in flight across a change.
    std::string comments;
    for (int i = 0; i < 3000; ++i) comments += "<w:comment w:id=\"" + std::to_string(i) + "\" w:author=\"C\"/>";
    ASSERT_TRUE(WriteDocx(shared.back(), DocxWith({{"docProps/core.xml", CoreXml("<dc:title>start</dc:title>")},
                                                   {"word/comments.xml", WordPart("w:comments", comments)}})));
  }
  const Request titleRequest = {FIELD_TITLE, 0, false};
  SpeakLanguage(0);

  std::atomic<uint64_t> stopsBegun{0};
  std::atomic<uint64_t> stopsEnded{0};
  std::mutex hostConfigMutex;
  std::vector<ThreadReport> reports(kThreads);
  std::vector<int> lastSetRound(kOwners, -1);  // each written by its owner only
  std::atomic<int> refusedEdits{0};

  auto work = [&](int t) {
    ThreadReport& report = reports[t];
    std::vector<int> seenRound(kOwners, -1);
    auto fault = [&](const std::string& text) {
      if (report.faults.size() < 10) report.faults.push_back(text);
    };
    std::minstd_rand rng(static_cast<uint32_t>(5 + 104729 * t));
    for (int round = 0; round < kRounds; ++round) {
      const uint32_t pick = static_cast<uint32_t>(rng() % 100);
      const Document& doc = docs[rng() % docs.size()];
      if (pick < 55) {
        const size_t r = rng() % requests.size();
        const uint64_t endedBefore = stopsEnded.load();
        const Answer a = Ask(doc.path, doc.widePath, requests[r]);
        const bool duringStop = stopsBegun.load() != endedBefore;
        report.requests++;
        if (!Contains(duringStop ? doc.stopped[r] : doc.calm[r], a)) {
          fault(doc.path + " " + Describe(requests[r]) + (duringStop ? " (stop in flight)" : "") + ": " + Describe(a) +
                ", expected " + Describe(doc.calm[r].front()));
        }
      } else if (pick < 72) {
        const int owner = static_cast<int>(rng() % kOwners);
        const Answer a = Ask(shared[owner], U16(shared[owner]), titleRequest);
#if defined(_WIN32)
        // There an open that meets the replace of the file can fail: that
        // request shows empty fields, which the change's clear keeps out of
        // the cache.
        if (a.result == ft_fieldempty) continue;
#endif
        const int seen = RoundOfTitle(a, owner);
        if (seen < seenRound[owner]) {
          fault(shared[owner] + ": round " + std::to_string(seen) + " after round " + std::to_string(seenRound[owner]));
        }
        seenRound[owner] = std::max(seenRound[owner], seen);
      } else if (pick < 78) {
        stopsBegun.fetch_add(1);
        if (pick < 77) {
          ContentStopGetValueW(doc.widePath.c_str());
        } else {
          ContentPluginUnloading();
        }
        stopsEnded.fetch_add(1);
      } else if (pick < 84) {
        static const int kStates[] = {contst_readnewdir, contst_refreshpressed, contst_showhint};
        ContentSendStateInformationW(kStates[rng() % 3], doc.widePath.c_str());
      } else if (pick < 87) {
        std::lock_guard<std::mutex> lock(hostConfigMutex);
        SpeakLanguage(rng() % languages_.size());
      } else if (t < kOwners) {
        std::u16string title = SharedTitle(t, round);
        const std::u16string wide = U16(shared[t]);
        const int result = ContentSetValueW(wide.c_str(), FIELD_TITLE, 0, ft_stringw, &title[0], 0);
        report.edits++;
#if defined(_WIN32)
        // Replacing a file that another thread has open may be refused there;
        // the document then keeps its last title.
        if (result == ft_fileerror) {
          refusedEdits++;
          continue;
        }
#endif
        if (result != ft_setsuccess) {
          fault(shared[t] + ": edit answered " + std::to_string(result));
          continue;
        }
        lastSetRound[t] = round;
        const int seen = RoundOfTitle(Ask(shared[t], wide, titleRequest), t);
        if (seen != round) {
          fault(shared[t] + ": read round " + std::to_string(seen) + " right after setting round " +
                std::to_string(round));
        }
        seenRound[t] = std::max(seenRound[t], seen);
      } else {
        // The host's notice that a series of changes has ended.
        ContentSetValueW(nullptr, -1, 0, 0, nullptr, 0);
      }
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(work, t);
  for (std::thread& thread : threads) thread.join();

  int edits = 0;
  for (int t = 0; t < kThreads; ++t) {
    for (const std::string& fault : reports[t].faults) ADD_FAILURE() << "thread " << t << ": " << fault;
    edits += reports[t].edits;
  }
  RecordProperty("refusedEdits", refusedEdits.load());
  EXPECT_GT(edits, refusedEdits.load());

  // Quiet again: every answer is the calm one (the request clears the stop).
  for (const Document& doc : docs) {
    for (size_t r = 0; r < requests.size(); ++r) {
      const Answer a = Ask(doc.path, doc.widePath, requests[r]);
      EXPECT_TRUE(Contains(doc.calm[r], a)) << doc.path << " " << Describe(requests[r]) << ": " << Describe(a);
    }
  }
  for (int owner = 0; owner < kOwners; ++owner) {
    EXPECT_EQ(RoundOfTitle(Ask(shared[owner], U16(shared[owner]), titleRequest), owner), lastSetRound[owner])
        << shared[owner];
  }
}

}  // namespace
