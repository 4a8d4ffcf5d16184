// The commands of the tool. Each returns the process exit code.
#pragma once

#include <string>
#include <vector>

#include "quillet/plugin_api.h"

/// `quillet fields`: the plug-in's field catalogue.
int RunFieldsCommand(const PluginApi& api, bool json);

/// What `quillet show` was asked for.
struct ShowRequest {
  bool json = false;
  bool csv = false;  // one header row, then one row per document
  bool utc = false;  // text output: dates in UTC rather than local time
  bool recursive = false;
  unsigned jobs = 1;                    // threads reading documents at once
  std::vector<std::string> fieldNames;  // empty: every field
  std::vector<std::string> paths;
};

/// The number of reading threads when none is asked for: one per core.
unsigned DefaultJobCount();

/// `quillet show`: the fields of each document.
int RunShowCommand(const PluginApi& api, const ShowRequest& request);

/// `quillet set PATH FIELD VALUE`.
int RunSetCommand(const PluginApi& api, const std::string& path, const std::string& fieldName,
                  const std::string& value);

/// `quillet protect PATH KIND`; the password comes from standard input.
int RunProtectCommand(const PluginApi& api, const std::string& path, const std::string& kind);

/// `quillet rename-author PATH OLD NEW`, or with `all` set
/// `quillet rename-author PATH --all NEW`.
int RunRenameAuthorCommand(const PluginApi& api, const std::string& path, bool all,
                           const std::vector<std::string>& names);
