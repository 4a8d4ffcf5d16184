// `quillet inspect`: where a document keeps personal data, with the values,
// read through the plug-in's inventory export. Nothing is changed.
#include <memory>
#include <nlohmann/json.hpp>

#include "quillet/command_table.h"
#include "quillet/commands.h"
#include "quillet/console.h"
#include "quillet/file_walk.h"
#include "quillet/interruption.h"
#include "quillet/report.h"
#include "quillet/utf16.h"
#include "quillet/visible_text.h"

namespace {

// The inventory's JSON text, or a reason it could not be had.
bool ReadInventory(const PluginApi& api, const std::string& path, nlohmann::ordered_json* inventory,
                   std::string* problem) {
  // The path goes to the plug-in's wide export as UTF-16; the walk has already set aside any name
  // that does not survive that conversion.
  const std::u16string file = Utf8ToUtf16(path);
  // The text's size is known only once the package has been read; a first
  // guess fits most documents, and the answer says how much a second try needs.
  std::u16string buffer(1 << 16, u'\0');
  // At most two calls: one with the 65536-unit first guess, one with the size the first call asked
  // for. For example, if the first call answers 100000, the buffer is resized to 100000 units and
  // the call is repeated; if that call asks for more again, the inventory is given up.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int needed = api.inspectW(file.c_str(), &buffer[0], static_cast<int>(buffer.size()));
    // Zero or a negative count is the plug-in's only failure signal, so every failure gets the
    // same reason.
    if (needed <= 0) {
      *problem = "cannot be read as a Word package";
      return false;
    }
    if (static_cast<size_t>(needed) <= buffer.size()) {
      // The count includes a final terminator, which is cut off here: an answer of 5 keeps 4 units
      // of text.
      buffer.resize(static_cast<size_t>(needed) - 1);
      *inventory = nlohmann::ordered_json::parse(Utf16ToUtf8(buffer), nullptr, false);
      // The parse does not throw; bad JSON comes back discarded. An inventory without "groups" is
      // refused because IsClean and TextBlock walk that member.
      if (inventory->is_discarded() || !inventory->contains("groups")) {
        *problem = "the plug-in's inventory could not be read";
        return false;
      }
      return true;
    }
    buffer.assign(static_cast<size_t>(needed), u'\0');
  }
  *problem = "the plug-in's inventory kept growing";
  return false;
}

// A document is clean only when every group is empty and no part is listed as unreadable, since an
// unreadable part may hold more.
bool IsClean(const nlohmann::ordered_json& inventory) {
  for (const auto& group : inventory["groups"].items()) {
    if (!group.value().empty()) return false;
  }
  return inventory["unreadable"].empty();
}

// The shown path, then each group that has findings, listing each value with the part it came
// from. Every piece passes through VisibleText before it is printed.
std::string TextBlock(const std::string& path, const nlohmann::ordered_json& inventory) {
  std::string text = VisibleText(path) + ":\n";
  if (IsClean(inventory)) return text + "  nothing personal found\n";
  for (const auto& group : inventory["groups"].items()) {
    if (group.value().empty()) continue;
    text += "  " + group.key() + ":\n";
    for (const auto& finding : group.value()) {
      text += "    " + VisibleText(finding["value"].get<std::string>()) + " (" +
              VisibleText(finding["part"].get<std::string>()) + ")\n";
    }
  }
  if (!inventory["unreadable"].empty()) {
    text += "  parts that could not be read (they may hold more):\n";
    for (const auto& reason : inventory["unreadable"]) text += "    " + VisibleText(reason.get<std::string>()) + "\n";
  }
  return text;
}

}  // namespace

int RunInspectCommand(const PluginApi& api, const InspectRequest& request) {
  std::vector<DocumentFile> documents;
  std::vector<PathProblem> problems;
  WalkOptions walk;
  walk.recursive = request.recursive;
  walk.followLinks = request.followLinks;
  CollectDocuments(request.paths, walk, &documents, &problems);
  int exitCode = kExitSuccess;
  for (const PathProblem& problem : problems) {
    ReportProblem(problem.path, problem.reason);
    if (problem.skipped) continue;
    // A usage problem outranks any other: once the code is kExitUsage, later plain problems leave
    // it there. Skipped entries are reported but never change the exit code.
    exitCode = problem.usage ? kExitUsage : (exitCode == kExitUsage ? exitCode : kExitProblem);
  }
  bool first = true;
  for (const DocumentFile& document : documents) {
    if (Interrupted()) return InterruptedExitCode();
    nlohmann::ordered_json inventory;
    std::string problem;
    if (!ReadInventory(api, document.fullPath, &inventory, &problem)) {
      ReportProblem(document.shownPath, problem);
      // Only raises success to a problem, so an earlier usage code stays.
      if (exitCode == kExitSuccess) exitCode = kExitProblem;
      continue;
    }
    if (request.json) {
      nlohmann::ordered_json object;
      object["file"] = document.shownPath;
      object["clean"] = IsClean(inventory);
      object["groups"] = inventory["groups"];
      object["unreadable"] = inventory["unreadable"];
      // The replace handler turns bytes that are not UTF-8 into replacement characters, so dump
      // does not throw on such a value.
      WriteOutput(object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n");
    } else {
      // A blank line goes between text blocks but not before the first one.
      WriteOutput((first ? "" : "\n") + TextBlock(document.shownPath, inventory));
    }
    first = false;
    // Flushed after each document, so results appear one by one during a long walk.
    FlushStream(Stream::kOutput);
  }
  return exitCode;
}

void AddInspectCommand(CLI::App* app, CommandTable* table) {
  // The request is shared so the CLI11 flags can write into it after this function returns; the
  // run lambda keeps it alive.
  auto inspect = std::make_shared<InspectRequest>();
  CLI::App* inspectCommand = app->add_subcommand(
      "inspect", "List every place where each document keeps personal data, with the values; changes nothing");
  inspectCommand->add_flag("--json", inspect->json, "One JSON object per document and line");
  inspectCommand->add_flag("-r,--recursive", inspect->recursive,
                           "Walk folders for their Word documents and templates (.docx, .docm, .dotx, .dotm)");
  inspectCommand->add_flag("--follow-links", inspect->followLinks, kFollowLinksHelp);
  inspectCommand->add_option("paths", inspect->paths, "Documents and folders")->required()->type_name("PATH");
  inspectCommand->footer(
      "Examples:\n"
      "  quillet inspect outgoing/offer.docx\n"
      "  quillet inspect --json -r outgoing/ > personal-data.jsonl");
  Command command;
  command.parsed = inspectCommand;
  // The inventory alone: the field catalogue is not asked for.
  command.needs = kNeedInspect;
  command.run = [inspect](const PluginApi& api) { return RunInspectCommand(api, *inspect); };
  table->push_back(std::move(command));
}
