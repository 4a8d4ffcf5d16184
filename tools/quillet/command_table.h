// The commands of the tool, each registered by its own file: its name and
// options on the command line, the exports it needs of the plug-in, what it
// checks of its arguments before the plug-in is loaded, and how it runs.
// `quillet` parses the command line, picks the row of the command named and
// runs it; adding a command is adding a row.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string>
#include <vector>

#include "quillet/batch_edit.h"
#include "quillet/plugin_api.h"

struct Command {
  CLI::App* parsed = nullptr;  ///< its subcommand; true once the command line names it
  unsigned needs = 0;          ///< the exports it needs (kNeed* bits)
  /// Takes the arguments after "--" that the parser would give to no
  /// subcommand; null for a command that has no use for "--".
  std::function<void(const std::vector<std::string>& afterSeparator)> takeAfterSeparator;
  /// What the parser cannot check of the arguments: kExitSuccess, or the
  /// exit code to stop with (the mistake reported); null when nothing is left.
  std::function<int()> check;
  std::function<int(const PluginApi& api)> run;
};

using CommandTable = std::vector<Command>;

/// Each adds its subcommand to `app` and its row to `table`; the order of
/// the calls is the order the help lists them in.
void AddFieldsCommand(CLI::App* app, CommandTable* table);
void AddShowCommand(CLI::App* app, CommandTable* table);
void AddSetCommand(CLI::App* app, CommandTable* table);
void AddProtectCommand(CLI::App* app, CommandTable* table);
void AddRenameAuthorCommand(CLI::App* app, CommandTable* table);
void AddInspectCommand(CLI::App* app, CommandTable* table);
void AddScrubCommand(CLI::App* app, CommandTable* table);

/// The help of --follow-links, the same wherever folders are walked.
extern const char kFollowLinksHelp[];

/// The options the edit commands share: -r, --follow-links, --dry-run.
void AddBatchOptions(CLI::App* command, BatchTarget* target);
