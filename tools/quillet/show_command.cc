#include <algorithm>
#include <thread>

#include "quillet/commands.h"
#include "quillet/console.h"
#include "quillet/field_list.h"
#include "quillet/field_value.h"
#include "quillet/file_walk.h"
#include "quillet/interruption.h"
#include "quillet/leftover_copies.h"
#include "quillet/progress_line.h"
#include "quillet/report.h"
#include "quillet/show_csv.h"
#include "quillet/show_json.h"
#include "quillet/show_reading.h"
#include "quillet/show_text.h"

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
      WriteOutput(JsonLine(document.shownPath, fields, reading, request.jsonKeys == "snake"));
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
