// The commands of the tool. Each returns the process exit code.
#pragma once

#include <string>
#include <vector>

#include "quillet/batch_edit.h"
#include "quillet/plugin_api.h"

/// `quillet fields`: the plug-in's field catalogue.
int RunFieldsCommand(const PluginApi& api, bool json);

/// What `quillet show` was asked for.
struct ShowRequest {
  bool json = false;
  std::string jsonKeys = "names";  // "snake": keys without spaces (last_saved_by)
  bool csv = false;                // one header row, then one row per document
  bool utc = false;                // text output: dates in UTC rather than local time
  bool recursive = false;
  bool followLinks = false;             // symbolic links inside walked folders are followed
  unsigned jobs = 1;                    // threads reading documents at once
  std::vector<std::string> fieldNames;  // empty: every field
  std::vector<std::string> paths;
};

/// The number of reading threads when none is asked for: one per core.
unsigned DefaultJobCount();

/// `quillet show`: the fields of each document.
int RunShowCommand(const PluginApi& api, const ShowRequest& request);

/// `quillet set PATH... FIELD VALUE [FIELD VALUE...]` (with "--" between
/// the documents and the pairs where they could be confused), or
/// `quillet set PATH... FIELD --clear`.
struct SetRequest {
  static constexpr size_t kNoSeparator = static_cast<size_t>(-1);
  BatchTarget target;  // its paths end with the field and, without `clear`, the value
  bool clear = false;
  /// With "--" after the first document: how many of the arguments are
  /// documents.
  size_t pathCount = kNoSeparator;
  std::string from;  // set --from FILE: the table of values
};
int RunSetCommand(const PluginApi& api, SetRequest request);

/// `quillet set --from FILE`: per document of the table (CSV as show --csv
/// writes it, or JSON Lines as show --json writes them), the cells that
/// differ from its values, in one rewrite. `options` gives the dry run.
int RunSetFromCommand(const PluginApi& api, const std::string& tableFile, const BatchTarget& options);

/// `quillet protect PATH... KIND`; the password comes from standard input
/// or the terminal, once for all documents.
int RunProtectCommand(const PluginApi& api, const BatchTarget& target, const std::string& kind);

/// `quillet rename-author PATH... OLD NEW`, or with `all` set
/// `quillet rename-author --all PATH... NEW` (`oldName` empty).
int RunRenameAuthorCommand(const PluginApi& api, BatchTarget target, bool all, const std::string& oldName,
                           const std::string& newName);

/// `quillet inspect PATH...`: where each document keeps personal data.
struct InspectRequest {
  bool json = false;  // one JSON object per document and line
  bool recursive = false;
  bool followLinks = false;
  std::vector<std::string> paths;
};
int RunInspectCommand(const PluginApi& api, const InspectRequest& request);

/// `quillet scrub PATH...`: the personal data that is metadata, removed.
struct ScrubRequest {
  BatchTarget target;
  std::string authorName = "Author";  // every author of changes and comments gets it, initials its initials
  bool dates = false;                 // the dates themselves, and the setting that removes them on save
  bool properties = false;            // Title, Subject, Keywords, Comments and the like emptied too
  bool comments = false;              // every comment removed
  bool acceptChanges = false;         // every tracked change accepted
};
int RunScrubCommand(const PluginApi& api, const ScrubRequest& request);
