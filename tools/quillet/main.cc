#include "quillet/main.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "quillet/command_table.h"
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

  CommandTable commands;
  AddFieldsCommand(&app, &commands);
  AddShowCommand(&app, &commands);
  AddSetCommand(&app, &commands);
  AddProtectCommand(&app, &commands);
  AddRenameAuthorCommand(&app, &commands);
  AddInspectCommand(&app, &commands);
  AddScrubCommand(&app, &commands);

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
  const auto named = std::find_if(commands.begin(), commands.end(),
                                  [&](const Command& entry) { return entry.parsed->get_name() == command; });
  if (named != commands.end() && named->takeAfterSeparator) {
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

  // The parser takes one command: the row it named.
  const auto chosen =
      std::find_if(commands.begin(), commands.end(), [](const Command& entry) { return bool(*entry.parsed); });
  if (chosen == commands.end()) return kExitUsage;
  if (chosen->takeAfterSeparator && parsedCount < arguments.size()) chosen->takeAfterSeparator(afterSeparator);
  if (chosen->check) {
    const int checked = chosen->check();
    if (checked != kExitSuccess) return checked;
  }

  PluginLibrary library;
  std::string pluginPath;
  if (!LoadChosenPlugin(pluginOption, &library, &pluginPath)) return kExitLibrary;
  PluginApi api;
  std::vector<std::string> missing = ResolvePluginApi(library, chosen->needs, &api);
  if (!missing.empty()) {
    std::string names;
    for (const std::string& name : missing) names += (names.empty() ? "" : ", ") + name;
    ReportProblem(pluginPath, "not a usable plug-in library: it lacks " + names);
    UnloadPluginLibrary(&library);
    return kExitLibrary;
  }

  const int exitCode = chosen->run(api);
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
