#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>
#include <system_error>
#include <thread>

#include "contract/field_index.h"
#include "quillet/author_list.h"
#include "quillet/commands.h"
#include "quillet/console.h"
#include "quillet/field_list.h"
#include "quillet/field_value.h"
#include "quillet/file_time.h"
#include "quillet/file_walk.h"
#include "quillet/interruption.h"
#include "quillet/leftover_copies.h"
#include "quillet/package_check.h"
#include "quillet/progress_line.h"
#include "quillet/report.h"
#include "quillet/utf16.h"
#include "quillet/visible_text.h"

namespace {

/// A field name as a key that jq and most languages take without quotes:
/// "Last saved by" as last_saved_by.
std::string SnakeKey(const std::string& name) {
  std::string key;
  for (char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!key.empty() && key.back() != '_') {
      key += '_';
    }
  }
  while (!key.empty() && key.back() == '_') key.pop_back();
  return key;
}

/// RFC 4180: a cell holding a comma, a quote or a line break is quoted,
/// with its quotes doubled.
std::string CsvCell(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

/// One CSV record, ended by CRLF as RFC 4180 has it.
std::string CsvRow(const std::vector<std::string>& cells) {
  std::string row;
  for (size_t i = 0; i < cells.size(); ++i) row += (i == 0 ? "" : ",") + CsvCell(cells[i]);
  return row + "\r\n";
}

// "Name:" padded so that the values of a block start in one column; further
// lines of a value are indented to that column.
std::string TextBlock(const DocumentFile& document, const std::vector<const FieldInfo*>& fields,
                      const std::vector<FieldReading>& values, bool utc) {
  size_t longestName = 0;
  for (const FieldInfo* field : fields) longestName = std::max(longestName, field->name.size());
  // Two spaces of indent, the name, the colon and one space.
  const size_t valueColumn = 2 + longestName + 2;
  std::string out = VisibleText(document.shownPath) + "\n";
  for (size_t i = 0; i < fields.size(); ++i) {
    std::string label = "  " + fields[i]->name + ":";
    std::string text = DisplayText(values[i], *fields[i], utc);
    std::string line = label;
    if (!text.empty()) {
      line += std::string(valueColumn - label.size(), ' ');
      const std::string indent(valueColumn, ' ');
      std::string lines;
      for (char c : text) {
        if (c != '\r') lines += c;
      }
      for (char c : VisibleText(lines, true)) {
        line += c;
        if (c == '\n') line += indent;
      }
    }
    out += line + "\n";
  }
  return out;
}

// The authors of tracked changes, which JSON also gives one by one.
const char kAuthorListKey[] = "Tracked changes authors list";

/// What one document gave: the reason it could not be read, or its values.
struct DocumentReading {
  std::string problem;
  std::vector<FieldReading> values;
  bool authorsKnown = false;  // whether `authors` holds the authors one by one
  std::vector<std::string> authors;
};

/// The fields to read, and whether the authors are wanted one by one.
struct ReadingPlan {
  std::vector<const FieldInfo*> fields;
  bool authorList = false;
};

DocumentReading ReadDocument(const PluginApi& api, const DocumentFile& document, const ReadingPlan& plan) {
  const std::vector<const FieldInfo*>& fields = plan.fields;
  DocumentReading reading;
  // The plug-in answers empty fields for a file it cannot read; a row of
  // them would hide why, so the file itself is asked first.
  reading.problem = DocumentFileProblem(document.fullPath);
  if (!reading.problem.empty()) return reading;
  const std::u16string widePath = Utf8ToUtf16(document.fullPath);
  reading.values.reserve(fields.size());
  for (const FieldInfo* field : fields) reading.values.push_back(ReadFieldValue(api, widePath, *field));
  if (!plan.authorList) return reading;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i]->index != FIELD_TRACKED_CHANGES_AUTHORS) continue;
    const FieldReading& value = reading.values[i];
    if (value.kind == ValueKind::Empty) {
      reading.authorsKnown = true;
    } else if (value.kind == ValueKind::Text) {
      reading.authorsKnown = SplitAuthorNames(api, document.fullPath, *fields[i], value.text, &reading.authors);
    }
  }
  return reading;
}

/// Reads the documents on worker threads, each taking the next unread one as
/// a host's threads would, while the caller takes the readings in list order.
/// Workers stay a bounded distance ahead of the caller, so a slow terminal
/// does not make the whole folder's values pile up in memory.
class ParallelReader {
 public:
  ParallelReader(const PluginApi& api, const std::vector<DocumentFile>& documents, const ReadingPlan& plan,
                 unsigned jobs)
      : api_(api), documents_(documents), plan_(plan), slots_(documents.size()) {
    const size_t threads = std::min<size_t>(jobs, documents.size());
    window_ = std::max<size_t>(4 * threads, 8);
    // A system that refuses more threads gets the work done by those it gave;
    // with none at all, the caller reads each document itself.
    try {
      for (size_t t = 0; t < threads; ++t) workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
    }
  }
  ~ParallelReader() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }
  ParallelReader(const ParallelReader&) = delete;
  ParallelReader& operator=(const ParallelReader&) = delete;

  /// The reading of document `d`, waiting for it; each is taken once, in order.
  DocumentReading Take(size_t d) {
    if (workers_.empty()) return ReadDocument(api_, documents_[d], plan_);
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return slots_[d].ready; });
    DocumentReading reading = std::move(slots_[d].reading);
    slots_[d].reading = {};
    taken_ = d + 1;
    lock.unlock();
    changed_.notify_all();
    return reading;
  }

 private:
  struct Slot {
    bool ready = false;
    DocumentReading reading;
  };

  void Work() {
    for (;;) {
      size_t d;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return stopping_ || next_ >= slots_.size() || next_ < taken_ + window_; });
        if (stopping_ || next_ >= slots_.size()) return;
        d = next_++;
      }
      DocumentReading reading = ReadDocument(api_, documents_[d], plan_);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        slots_[d].reading = std::move(reading);
        slots_[d].ready = true;
      }
      changed_.notify_all();
    }
  }

  const PluginApi& api_;
  const std::vector<DocumentFile>& documents_;
  const ReadingPlan& plan_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Slot> slots_;
  size_t next_ = 0;   // the next document a worker takes
  size_t taken_ = 0;  // documents the caller has taken
  size_t window_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace

unsigned DefaultJobCount() { return std::max(1u, std::thread::hardware_concurrency()); }

int RunShowCommand(const PluginApi& api, const ShowRequest& request) {
  int exitCode = kExitSuccess;
  std::vector<FieldInfo> catalogue = ReadFieldList(api);

  std::vector<const FieldInfo*> fields;
  if (request.fieldNames.empty()) {
    for (const FieldInfo& field : catalogue) fields.push_back(&field);
  } else {
    // Every name is checked before anything is written: an export that
    // lacks a column a script asked for must not pass for a complete one.
    bool unknown = false;
    for (const std::string& name : request.fieldNames) {
      const FieldInfo* field = FindFieldByName(catalogue, name);
      if (!field) {
        ReportFieldNotFound(catalogue, name);
        unknown = true;
      } else if (std::find(fields.begin(), fields.end(), field) == fields.end()) {
        fields.push_back(field);
      }
    }
    if (unknown) return kExitUsage;
  }

  std::vector<DocumentFile> documents;
  std::vector<PathProblem> problems;
  WalkOptions walk;
  walk.recursive = request.recursive;
  walk.followLinks = request.followLinks;
  CollectDocuments(request.paths, walk, &documents, &problems);
  std::vector<std::string> unread;
  size_t skipped = 0;
  for (const PathProblem& problem : problems) {
    ReportProblem(problem.path, problem.reason);
    if (problem.skipped) {
      ++skipped;
      continue;
    }
    unread.push_back(problem.path);
    if (problem.usage) exitCode = kExitUsage;
  }

  if (documents.empty() && problems.empty()) {
    // Silence would look the same as documents without values.
    ReportMessage("0 documents found");
  }

  if (request.csv) {
    UseBinaryOutput();
    // The header comes even when no document can be read, so that a script
    // always finds the columns it expects.
    std::vector<std::string> header = {"file"};
    for (const FieldInfo* field : fields) header.push_back(field->name);
    WriteOutput(CsvRow(header));
  }

  ProgressLine progress("reading", documents.size());
  ReadingPlan plan{fields, request.json};
  ParallelReader reader(api, documents, plan, std::max(1u, request.jobs));
  LeftoverCopies leftovers;
  bool first = true;
  size_t done = 0;
  for (size_t d = 0; d < documents.size() && !Interrupted(); ++d) {
    const DocumentFile& document = documents[d];
    progress.Show(d);
    const DocumentReading reading = reader.Take(d);
    ++done;
    progress.Clear();
    const std::string leftover = leftovers.CompleteCopyBeside(document);
    if (!leftover.empty()) {
      ReportProblem(document.shownPath, "a complete new copy from an interrupted change is beside it: " + leftover);
    }
    if (!reading.problem.empty()) {
      ReportProblem(document.shownPath, reading.problem);
      unread.push_back(document.shownPath);
      continue;
    }
    const std::vector<FieldReading>& values = reading.values;

    if (request.csv) {
      std::vector<std::string> cells = {document.shownPath};
      for (const FieldReading& value : values) cells.push_back(CsvValue(value));
      WriteOutput(CsvRow(cells));
    } else if (request.json) {
      nlohmann::ordered_json object;
      object["file"] = document.shownPath;
      nlohmann::ordered_json& map = object["fields"] = nlohmann::ordered_json::object();
      const bool snake = request.jsonKeys == "snake";
      for (size_t i = 0; i < fields.size(); ++i) {
        map[snake ? SnakeKey(fields[i]->name) : fields[i]->name] = JsonValue(values[i]);
        if (fields[i]->index != FIELD_TRACKED_CHANGES_AUTHORS) continue;
        // The names one by one, for names that hold ", " themselves; null
        // when they cannot be told apart.
        map[snake ? SnakeKey(kAuthorListKey) : kAuthorListKey] =
            reading.authorsKnown ? nlohmann::ordered_json(reading.authors) : nlohmann::ordered_json();
      }
      WriteOutput(object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n");
    } else {
      WriteOutput((first ? "" : "\n") + TextBlock(document, fields, values, request.utc));
    }
    first = false;
    FlushStream(Stream::kOutput);
  }
  progress.Clear();
  if (Interrupted()) {
    ReportMessage("interrupted after " + std::to_string(done) + " of " + std::to_string(documents.size()) +
                  " documents");
    return InterruptedExitCode();
  }
  if (!unread.empty()) {
    // Among many documents the lines above scroll away; this one stays last.
    const size_t shown = documents.size() + problems.size() - skipped - unread.size();
    std::string list;
    for (const std::string& path : unread) list += (list.empty() ? "" : ", ") + path;
    ReportMessage(std::to_string(shown) + (shown == 1 ? " document" : " documents") + " shown, " +
                  std::to_string(unread.size()) + " could not be read: " + list);
    // A mistake on the command line outranks a file that could not be read.
    if (exitCode == kExitSuccess) exitCode = kExitProblem;
  }
  return exitCode;
}
