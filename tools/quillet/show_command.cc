/*
 * Runs the show subcommand: the requested fields are resolved against the catalogue, the paths are
 * walked for documents, and each document is read and written as a CSV row, a JSON line or a text
 * block, in list order. Path problems and unreadable documents are reported as they come, and one
 * summary line comes last. AddShowCommand binds the options into a shared ShowRequest, which the
 * registered command's run function hands to RunShowCommand after parsing. The exit code is either
 * the interruption code or the worst of usage, problem and success.
 */
#include <algorithm>
#include <memory>
#include <thread>

#include "quillet/command_table.h"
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

// hardware_concurrency may return 0 when the count is unknown, so the default is never below one
// job.
unsigned DefaultJobCount() { return std::max(1u, std::thread::hardware_concurrency()); }

int RunShowCommand(const PluginApi& api, const ShowRequest& request) {
  int exitCode = kExitSuccess;
  std::vector<FieldInfo> catalogue = ReadFieldList(api);

  std::vector<const FieldInfo*> fields;
  if (request.fieldNames.empty()) {
    // The pointers point into `catalogue`, which lives until the function returns, so they stay
    // valid for the reading and the writing.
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
        // Two names that resolve to the same field give one column, at the first name's place:
        // "--field Title --field Title" shows Title once.
        fields.push_back(field);
      }
    }
    // Returns before the walk, the CSV header or any document is written.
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
  // A skipped path is reported but is not counted as unread. Any other problem joins the unread
  // list, and a usage problem sets the exit code without stopping the run.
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
    // The header has "file" and then one name per field, matching the cells of every row below it.
    WriteOutput(CsvRow(header));
  }

  ProgressLine progress("reading", documents.size());
  // Tracked-change authors are split one by one only for JSON, since only JsonLine uses them.
  ReadingPlan plan{fields, request.json};
  ParallelReader reader(api, documents, plan, std::max(1u, request.jobs));
  LeftoverCopies leftovers;
  bool first = true;
  size_t done = 0;
  // Interruption is checked before each document, so documents already written stay complete and
  // no row is cut off.
  for (size_t d = 0; d < documents.size() && !Interrupted(); ++d) {
    const DocumentFile& document = documents[d];
    // The progress line is shown while Take waits and cleared before anything is written, so it
    // never mixes with the output.
    progress.Show(d);
    const DocumentReading reading = reader.Take(d);
    // Counts every document taken, unreadable ones too, for the interruption message.
    ++done;
    progress.Clear();
    // Runs before the read result is checked, so a leftover copy is reported beside an unreadable
    // document as well.
    const std::string leftover = leftovers.CompleteCopyBeside(document);
    if (!leftover.empty()) {
      ReportProblem(document.shownPath, "a complete new copy from an interrupted change is beside it: " + leftover);
    }
    if (!reading.problem.empty()) {
      ReportProblem(document.shownPath, reading.problem);
      unread.push_back(document.shownPath);
      // An unreadable document writes nothing at all, so in CSV it has no row rather than an empty
      // one.
      continue;
    }
    const std::vector<FieldReading>& values = reading.values;

    if (request.csv) {
      std::vector<std::string> cells = {document.shownPath};
      for (const FieldReading& value : values) cells.push_back(CsvValue(value));
      WriteOutput(CsvRow(cells));
    } else if (request.json) {
      // Any jsonKeys other than "snake", an empty one included, keys the fields by their names.
      WriteOutput(JsonLine(document.shownPath, fields, reading, request.jsonKeys == "snake"));
    } else {
      // `first` tracks whether a block has been written, not the index, so an unreadable first
      // document leaves no leading blank line.
      WriteOutput((first ? "" : "\n") + TextBlock(document, fields, values, request.utc));
    }
    first = false;
    // Flushing after each document lets a pipe reader see it as soon as it is read.
    FlushStream(Stream::kOutput);
  }
  progress.Clear();
  if (Interrupted()) {
    ReportMessage("interrupted after " + std::to_string(done) + " of " + std::to_string(documents.size()) +
                  " documents");
    // The unread summary is not written after an interruption.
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

namespace {

// A real line of show --json-keys=snake, for the document the tests build
// and check it against: quillet show --json-keys=snake --field Title --field
// Author --field "Last saved by" --field Created --field "Revision number"
// report.docx
const char kJsonExample[] =
    R"({"file":"report.docx","fields":{"title":"Quarterly report","author":"Ann","last_saved_by":null,)"
    R"("created":"2019-03-05T11:22:33Z","revision_number":7}})";

}  // namespace

void AddShowCommand(CLI::App* app, CommandTable* table) {
  // Shared so the request outlives this function: the option bindings fill it during parsing, and
  // the run function reads it later.
  auto show = std::make_shared<ShowRequest>();
  CLI::App* showCommand = app->add_subcommand("show", "Show the fields of documents");
  showCommand
      ->add_option("--field", show->fieldNames,
                   "A field by name, number or exiftool name (repeatable); default: all. Every name is checked "
                   "before anything is shown")
      ->allow_extra_args(false)
      ->type_name("FIELD");
  CLI::Option* csvFlag = showCommand->add_flag(
      "--csv", show->csv, "One CSV row per document under a header of field names (RFC 4180, UTF-8; dates in UTC)");
  // --json and --json-keys each exclude --csv, so only one machine format is chosen.
  showCommand->add_flag("--json", show->json, "One JSON object per document and line; dates in UTC")->excludes(csvFlag);
  showCommand
      ->add_option("--json-keys", show->jsonKeys,
                   "The keys of the fields in JSON: names as listed (\"Last saved by\"), or snake (last_saved_by); "
                   "implies --json")
      ->check(CLI::IsMember({"names", "snake"}).description(""))
      ->type_name("names|snake")
      ->excludes(csvFlag);
  showCommand->add_flag("--utc", show->utc, "Dates in UTC (as in --json) rather than local time with its offset");
  showCommand->add_flag("-r,--recursive", show->recursive,
                        "Walk folders for their Word documents and templates (.docx, .docm, .dotx, .dotm)");
  showCommand->add_flag("--follow-links", show->followLinks, kFollowLinksHelp);
  // Set before the option is added, so the core count stays in place when -j is not given.
  show->jobs = DefaultJobCount();
  showCommand
      ->add_option("-j,--jobs", show->jobs,
                   "Read this many documents at once, on as many threads (default: one per core); the output is the "
                   "same as with -j 1; 1 to 1024")
      ->check(CLI::Range(1u, 1024u).description(""))
      ->type_name("N");
  showCommand->add_option("paths", show->paths, "Documents and folders")->required()->type_name("PATH");
  showCommand->footer(
      "Examples:\n"
      "  quillet show report.docx\n"
      "  quillet show -r letters/ --field Author --field \"Last saved by\"\n"
      "  quillet show --csv -r letters/ > letters.csv      (edit, then: quillet set --from letters.csv)\n"
      "  quillet show --json-keys=snake letters/a.docx | jq -r '.fields.last_saved_by'\n"
      "\n"
      "One line of --json-keys=snake (--json gives the names as 'quillet fields' lists them):\n"
      "  " +
      std::string(kJsonExample) +
      "\n"
      "\n"
      "Dates are in UTC in --json and --csv; a field the document does not hold is null (JSON) or empty (CSV), "
      "except Revision number and Total editing time, which read 0.");
  Command command;
  command.parsed = showCommand;
  command.needs = kNeedCatalogue | kNeedValues;
  command.run = [show, showCommand](const PluginApi& api) {
    // Checked after parsing through count, because --json-keys sets no flag of its own; giving it
    // is what turns JSON on.
    if (showCommand->count("--json-keys") > 0) show->json = true;
    return RunShowCommand(api, *show);
  };
  table->push_back(std::move(command));
}
