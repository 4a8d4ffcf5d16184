#include "quillet/main.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "quillet/commands.h"
#include "quillet/console.h"
#include "quillet/interruption.h"
#include "quillet/library.h"
#include "quillet/plugin_api.h"
#include "quillet/report.h"
#include "quillet/version.h"

namespace {

/// Loads the library the user named (--plugin, else QUILLET_PLUGIN), or else
/// the first of the default places that loads. On failure reports every
/// place tried with its reason and returns false.
bool LoadChosenPlugin(const std::string& option, PluginLibrary* library, std::string* loadedPath) {
  std::string named = option;
  if (named.empty()) named = EnvironmentVariable("QUILLET_PLUGIN");
  std::string reason;
  if (!named.empty()) {
    // An explicit choice is never silently replaced by another library.
    if (LoadPluginLibrary(named, library, &reason)) return *loadedPath = named, true;
    ReportProblem(named, "cannot load the plug-in library: " + reason);
    return false;
  }
  std::string tried;
  const std::vector<std::string> candidates = DefaultPluginPaths();
  if (candidates.empty()) {
    ReportMessage("cannot find the plug-in library " + PluginFileName() +
                  ": the folder of the quillet program cannot be found (is /proc mounted?), so the places beside it "
                  "were skipped; name it with --plugin PATH or the QUILLET_PLUGIN variable");
    return false;
  }
  for (const std::string& candidate : candidates) {
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::u8path(candidate), ec)) {
      reason = "not there";
    } else if (LoadPluginLibrary(candidate, library, &reason)) {
      return *loadedPath = candidate, true;
    }
    tried += (tried.empty() ? "" : ", ") + candidate + " (" + reason + ")";
  }
  ReportMessage("cannot find the plug-in library " + PluginFileName() + "; tried " + tried +
                "; name it with --plugin PATH or the QUILLET_PLUGIN variable");
  return false;
}

/// The first argument that is neither an option of quillet itself nor its
/// value: the command the user means; "" when there is none.
std::string CommandWord(const std::vector<std::string>& arguments) {
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--plugin") {
      ++i;
    } else if (argument.empty() || argument[0] != '-') {
      return argument;
    }
  }
  return "";
}

/// A switch with a path glued to it ("-rf.docx", which CLI11 would read as
/// the switches -r, -f, -., ... and then miss the paths): what to write
/// instead; "" when no argument looks like that. Short options that take a
/// value ("-j4") may be glued to it.
std::string GluedShortOption(const std::vector<std::string>& arguments, size_t count, const std::string& command) {
  bool afterCommand = command.empty();
  for (size_t i = 1; i < count; ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--plugin") {
      ++i;
      continue;
    }
    if (argument == command) afterCommand = true;
    if (!afterCommand || argument.size() < 3 || argument[0] != '-' || argument[1] == '-') continue;
    for (size_t k = 1; k < argument.size(); ++k) {
      const char c = argument[k];
      if (c == 'r' || c == 'h') continue;
      if (c == 'j') break;
      const std::string flags = argument.substr(0, k);
      const std::string rest = argument.substr(k);
      if (k == 1) {
        return "'" + argument + "' is no option (see 'quillet " + command +
               " --help'); a document whose name begins with a dash is named as ./" + argument;
      }
      return "'" + argument + "': " + flags + " takes no value; put a space before '" + rest + "' (quillet " + command +
             " " + flags + " " + rest + ")";
    }
  }
  return "";
}

// A real line of show --json-keys=snake, for the document the tests build
// and check it against: quillet show --json-keys=snake --field Title --field
// Author --field "Last saved by" --field Created --field "Revision number"
// report.docx
const char kJsonExample[] =
    R"({"file":"report.docx","fields":{"title":"Quarterly report","author":"Ann","last_saved_by":null,)"
    R"("created":"2019-03-05T11:22:33Z","revision_number":7}})";

const char kFollowLinksHelp[] =
    "With -r, follow symbolic links met inside folders (loops are detected); without it they are listed as skipped";

int RunCommandLine(const std::vector<std::string>& arguments) {
  CLI::App app{
      "Shows and changes the metadata of Word documents and templates (.docx, .docm, .dotx, .dotm) through the Quillet "
      "plug-in.",
      "quillet"};
  app.footer(
      "Examples:\n"
      "  quillet show -r letters/\n"
      "  quillet show --csv -r letters/ > letters.csv\n"
      "  quillet set report.docx Title \"Quarterly report\"\n"
      "  quillet set -r letters/ Company \"Example Ltd\" Manager \"Ann Lee\"\n"
      "  quillet set --from letters.csv --dry-run\n"
      "  quillet set --dry-run a.docx b.docx \"Track changes mode\" disabled\n"
      "  quillet protect -r contracts/ read-only      (the password is asked once)\n"
      "  quillet rename-author -r minutes/ \"Bob Stone\" \"Robert Stone\"\n"
      "  quillet inspect --json outgoing/offer.docx\n"
      "  quillet scrub -r outgoing/\n"
      "  quillet scrub --author \"Example Ltd\" --dates --dry-run outgoing/offer.docx\n"
      "\n"
      "Exit codes: 0 success, 1 a document could not be read or changed, 2 the plug-in could not be loaded, "
      "64 a mistake on the command line.");
  // Paths such as /tmp/x.docx are paths, not Windows-style options.
  app.allow_windows_style_options(false);
  app.set_version_flag("--version", std::string("quillet ") + QUILLET_VERSION);
  app.require_subcommand(1);
  app.fallthrough();
  std::string pluginOption;
  app.add_option("--plugin", pluginOption,
                 "The plug-in library to load (default: QUILLET_PLUGIN, else the one beside "
                 "quillet, else ../lib/quillet/ from quillet's folder)");

  bool fieldsJson = false;
  CLI::App* fields = app.add_subcommand("fields", "List the fields the plug-in offers");
  fields->footer(
      "Examples:\n"
      "  quillet fields\n"
      "  quillet fields --json | jq -r '.[] | select(.editable) | .name'");
  fields->add_flag("--json", fieldsJson, "One JSON array");

  ShowRequest show;
  CLI::App* showCommand = app.add_subcommand("show", "Show the fields of documents");
  showCommand
      ->add_option("--field", show.fieldNames,
                   "A field by name, number or exiftool name (repeatable); default: all. Every name is checked "
                   "before anything is shown")
      ->allow_extra_args(false)
      ->type_name("FIELD");
  CLI::Option* csvFlag = showCommand->add_flag(
      "--csv", show.csv, "One CSV row per document under a header of field names (RFC 4180, UTF-8; dates in UTC)");
  showCommand->add_flag("--json", show.json, "One JSON object per document and line; dates in UTC")->excludes(csvFlag);
  showCommand
      ->add_option("--json-keys", show.jsonKeys,
                   "The keys of the fields in JSON: names as listed (\"Last saved by\"), or snake (last_saved_by); "
                   "implies --json")
      ->check(CLI::IsMember({"names", "snake"}).description(""))
      ->type_name("names|snake")
      ->excludes(csvFlag);
  showCommand->add_flag("--utc", show.utc, "Dates in UTC (as in --json) rather than local time with its offset");
  showCommand->add_flag("-r,--recursive", show.recursive,
                        "Walk folders for their Word documents and templates (.docx, .docm, .dotx, .dotm)");
  showCommand->add_flag("--follow-links", show.followLinks, kFollowLinksHelp);
  show.jobs = DefaultJobCount();
  showCommand
      ->add_option("-j,--jobs", show.jobs,
                   "Read this many documents at once, on as many threads (default: one per core); the output is the "
                   "same as with -j 1; 1 to 1024")
      ->check(CLI::Range(1u, 1024u).description(""))
      ->type_name("N");
  showCommand->add_option("paths", show.paths, "Documents and folders")->required()->type_name("PATH");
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

  // The edit commands take documents and folders first and the change last,
  // so that the one-document form reads as it always has.
  const auto addBatchOptions = [](CLI::App* command, BatchTarget* target) {
    command->add_flag("-r,--recursive", target->recursive,
                      "Walk folders for their Word documents and templates (.docx, .docm, .dotx, .dotm)");
    command->add_flag("--follow-links", target->followLinks, kFollowLinksHelp);
    command->add_flag("--dry-run", target->dryRun,
                      "Say what would change without writing anything (each change is tried on a private copy)");
  };

  SetRequest set;
  CLI::App* setCommand =
      app.add_subcommand("set",
                         "Change fields of each document, all of a document's fields in one rewrite; dates in ISO 8601 "
                         "or as 2019:03:05 11:22:33 (local time unless an offset "
                         "or Z is given), choices by their text");
  setCommand
      ->add_option("arguments", set.target.paths,
                   "PATH... FIELD VALUE [FIELD VALUE...]: documents and folders, then each field (by name, "
                   "number or exiftool name) with its new value (\"\" empties a text); put -- before the "
                   "fields where a document could be taken for one")
      ->type_name("ARGUMENT");
  setCommand->footer(
      "Examples:\n"
      "  quillet set report.docx Title \"Quarterly report\"\n"
      "  quillet set report.docx Title Q3 Company \"Example Ltd\" Manager \"Ann Lee\"    (one rewrite)\n"
      "  quillet set -r letters/ Company \"Example Ltd\"\n"
      "  quillet set Title.docx Company.docx -- Title Draft   (-- ends the documents where a name could be either)\n"
      "  quillet set --dry-run a.docx \"Track changes mode\" disabled\n"
      "  quillet set a.docx CreateDate \"2019:03:05 11:22:33\"\n"
      "  quillet set --from letters.csv --dry-run     (a table as show --csv or show --json writes it)\n"
      "  quillet set a.docx Company --clear");
  setCommand
      ->add_option("--from", set.from,
                   "Apply a table as show --csv or show --json writes it: per document, the cells that differ "
                   "from its values, in one rewrite")
      ->type_name("FILE");
  setCommand->add_flag("--clear", set.clear, "Empty the field: PATH... FIELD, no value (the same as the value \"\")");
  addBatchOptions(setCommand, &set.target);

  BatchTarget protectTarget;
  CLI::App* protectCommand = app.add_subcommand(
      "protect",
      "Set the document protection of each document; the password is read once from standard input, never from "
      "arguments");
  protectCommand
      ->add_option("arguments", protectTarget.paths,
                   "PATH... KIND: documents and folders, then No protection, Read-only, Filling in forms, Comments or "
                   "Tracked changes")
      ->required();
  addBatchOptions(protectCommand, &protectTarget);
  protectCommand->footer(
      "Examples:\n"
      "  quillet protect contract.docx read-only < password.txt\n"
      "  quillet protect -r contracts/ \"Filling in forms\"      (the password is asked once)\n"
      "  quillet protect contract.docx \"No protection\"");

  BatchTarget renameTarget;
  bool renameAll = false;
  CLI::App* renameCommand = app.add_subcommand(
      "rename-author", "Rename an author of tracked changes and comments, or all of them, in each document");
  renameCommand->add_flag("--all", renameAll, "Give every author the new name: PATH... NEW");
  renameCommand->add_option("arguments", renameTarget.paths, "PATH... OLD NEW: documents and folders, then the names")
      ->required();
  addBatchOptions(renameCommand, &renameTarget);
  renameCommand->footer(
      "Examples:\n"
      "  quillet rename-author -r minutes/ \"Bob Stone\" \"Robert Stone\"\n"
      "  quillet rename-author --all --dry-run offer.docx \"Example Ltd\"");

  InspectRequest inspect;
  CLI::App* inspectCommand = app.add_subcommand(
      "inspect", "List every place where each document keeps personal data, with the values; changes nothing");
  inspectCommand->add_flag("--json", inspect.json, "One JSON object per document and line");
  inspectCommand->add_flag("-r,--recursive", inspect.recursive,
                           "Walk folders for their Word documents and templates (.docx, .docm, .dotx, .dotm)");
  inspectCommand->add_flag("--follow-links", inspect.followLinks, kFollowLinksHelp);
  inspectCommand->add_option("paths", inspect.paths, "Documents and folders")->required()->type_name("PATH");
  inspectCommand->footer(
      "Examples:\n"
      "  quillet inspect outgoing/offer.docx\n"
      "  quillet inspect --json -r outgoing/ > personal-data.jsonl");

  ScrubRequest scrub;
  CLI::App* scrubCommand = app.add_subcommand(
      "scrub",
      "Remove the personal data that is metadata (people fields, custom properties and custom XML data, paths, "
      "document variables, account ids, initials, editors, picture metadata), give every author of tracked changes "
      "and comments one name, and have the word processor keep personal information out; comments, tracked "
      "changes, hidden text and links are reported and kept");
  scrubCommand->add_option("paths", scrub.target.paths, "Documents and folders")->required()->type_name("PATH");
  scrubCommand->footer(
      "Examples:\n"
      "  quillet scrub -r outgoing/\n"
      "  quillet scrub --author \"Example Ltd\" --dates --dry-run outgoing/offer.docx\n"
      "  quillet scrub --comments --accept-changes final.docx");
  scrubCommand->add_option("--author", scrub.authorName, "The name every author gets (default: Author)")
      ->type_name("NAME");
  scrubCommand->add_flag("--dates", scrub.dates,
                         "Remove the dates of tracked changes and comments, the created, modified and printed dates "
                         "and the editing time too");
  scrubCommand->add_flag("--properties", scrub.properties,
                         "Empty Title, Subject, Keywords, Comments, Category and Status too");
  scrubCommand->add_flag("--comments", scrub.comments, "Remove every comment, with its ranges and references");
  scrubCommand->add_flag("--accept-changes", scrub.acceptChanges, "Accept every tracked change");
  addBatchOptions(scrubCommand, &scrub.target);

  // A bare "quillet" is a mistake too: the usage goes where mistakes go.
  if (arguments.size() <= 1) {
    const std::string usage = app.help();
    WriteText(Stream::kError, usage);
    return kExitUsage;
  }
  // CLI11 would call a misspelt command a missing one; it is named instead.
  const std::string command = CommandWord(arguments);
  if (!command.empty()) {
    std::string known;
    bool found = false;
    for (const CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) {
      known += (known.empty() ? "" : ", ") + sub->get_name();
      found = found || sub->get_name() == command;
    }
    if (!found) {
      ReportMessage("'" + command + "' is not a command (one of: " + known + "; see 'quillet --help')");
      return kExitUsage;
    }
  }

  // What follows "--" in set is arguments only, even where it begins with
  // a dash; CLI11 would hand it to no subcommand, so it is kept apart.
  std::vector<std::string> afterSeparator;
  size_t parsedCount = arguments.size();
  if (command == "set") {
    const auto separator = std::find(arguments.begin(), arguments.end(), std::string("--"));
    afterSeparator.assign(separator == arguments.end() ? arguments.end() : separator + 1, arguments.end());
    parsedCount = static_cast<size_t>(separator - arguments.begin());
  }
  const std::string glued = GluedShortOption(arguments, parsedCount, command);
  if (!glued.empty()) {
    ReportMessage(glued);
    return kExitUsage;
  }
  std::vector<const char*> argv;
  for (size_t i = 0; i < parsedCount; ++i) argv.push_back(arguments[i].c_str());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::CallForHelp& help) {
    return app.exit(help);
  } catch (const CLI::CallForAllHelp& help) {
    return app.exit(help);
  } catch (const CLI::CallForVersion& version) {
    return app.exit(version);
  } catch (const CLI::ParseError& error) {
    const std::string where = command.empty() ? "quillet --help" : "quillet " + command + " --help";
    ReportMessage((command.empty() ? "" : command + ": ") + std::string(error.what()) + " (see '" + where + "')");
    return kExitUsage;
  }

  if (*setCommand && parsedCount < arguments.size()) {
    // With documents before "--", it marks where they end and the FIELD
    // VALUE pairs begin.
    if (!set.target.paths.empty()) set.pathCount = set.target.paths.size();
    set.target.paths.insert(set.target.paths.end(), afterSeparator.begin(), afterSeparator.end());
  }

  if (*setCommand && !set.from.empty() && (!set.target.paths.empty() || set.clear || set.target.recursive)) {
    ReportMessage("set: --from FILE takes the documents from the table; name no documents, fields or -r beside it");
    return kExitUsage;
  }
  // The names of rename-author are its last arguments, after the documents.
  std::string oldName, newName;
  if (*renameCommand) {
    const size_t names = renameAll ? 1 : 2;
    if (renameTarget.paths.size() < names + 1) {
      ReportMessage(renameAll ? "rename-author --all takes the documents and the new name"
                              : "rename-author takes the documents, then the old and the new name");
      return kExitUsage;
    }
    newName = renameTarget.paths.back();
    if (!renameAll) oldName = renameTarget.paths[renameTarget.paths.size() - 2];
    renameTarget.paths.resize(renameTarget.paths.size() - names);
  }
  std::string protectKind;
  if (*protectCommand) {
    if (protectTarget.paths.size() < 2) {
      ReportMessage("protect takes the documents, then the kind of protection");
      return kExitUsage;
    }
    protectKind = protectTarget.paths.back();
    protectTarget.paths.pop_back();
  }

  unsigned needs = kNeedCatalogue;
  if (*fields) needs |= kNeedFlags;
  if (*showCommand) needs |= kNeedValues;
  if (*setCommand || *protectCommand || *renameCommand || *scrubCommand) needs |= kNeedValues | kNeedSetValues;
  if (*scrubCommand) needs |= kNeedScrub;
  if (*inspectCommand) needs = kNeedInspect;

  PluginLibrary library;
  std::string pluginPath;
  if (!LoadChosenPlugin(pluginOption, &library, &pluginPath)) return kExitLibrary;
  PluginApi api;
  std::vector<std::string> missing = ResolvePluginApi(library, needs, &api);
  if (!missing.empty()) {
    std::string names;
    for (const std::string& name : missing) names += (names.empty() ? "" : ", ") + name;
    ReportProblem(pluginPath, "not a usable plug-in library: it lacks " + names);
    UnloadPluginLibrary(&library);
    return kExitLibrary;
  }

  int exitCode = kExitSuccess;
  if (*fields) {
    exitCode = RunFieldsCommand(api, fieldsJson);
  } else if (*showCommand) {
    if (showCommand->count("--json-keys") > 0) show.json = true;
    exitCode = RunShowCommand(api, show);
  } else if (*setCommand && !set.from.empty()) {
    exitCode = RunSetFromCommand(api, set.from, set.target);
  } else if (*setCommand) {
    exitCode = RunSetCommand(api, set);
  } else if (*protectCommand) {
    exitCode = RunProtectCommand(api, protectTarget, protectKind);
  } else if (*renameCommand) {
    exitCode = RunRenameAuthorCommand(api, renameTarget, renameAll, oldName, newName);
  } else if (*scrubCommand) {
    exitCode = RunScrubCommand(api, scrub);
  } else if (*inspectCommand) {
    exitCode = RunInspectCommand(api, inspect);
  }
  // A file manager says goodbye before it unloads a plug-in.
  if (api.pluginUnloading) api.pluginUnloading();
  UnloadPluginLibrary(&library);
  return exitCode;
}

}  // namespace

int RunQuillet(const std::vector<std::string>& arguments) {
  PrepareConsole();
  CatchInterruptions();
  int exitCode = RunCommandLine(arguments);
  std::string why;
  if (OutputFailed(&why)) {
    // Said on standard error, which may be the stream that failed; the exit
    // code tells a script even then.
    ReportMessage("cannot write the output: " + why);
    if (exitCode == kExitSuccess) exitCode = kExitProblem;
  }
  return exitCode;
}
