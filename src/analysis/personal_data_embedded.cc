// Personal data in embedded documents: a Word, Excel or PowerPoint package
// embedded in the document is walked like the document itself, one level
// deep, its findings named "EMBEDDED: PART" and its new bytes staged as the
// embedded entry's edit, so that the document still has one rewrite.
// Anything else embedded is named and counted, not opened.
#include <string>
#include <utility>

#include "analysis/personal_data_text.h"
#include "analysis/personal_data_walk.h"
#include "package/memory_package.h"
#include "package/package_rewriter.h"

namespace personal_data {

namespace {

// How deep the walk goes into embedded packages: the document's own
// embeddings are walked, a package embedded in one of them is counted as
// kept. Office nests rarely deeper, and each level would hold a further
// copy of a package in memory.
constexpr int kEmbeddedLevels = 1;

// An embedded Office Open XML package: a document of Word, Excel or
// PowerPoint whose own properties and parts the same walk reads. Binary
// workbooks (.xlsb) and OLE objects hold their data where no XML walk sees
// it, and stay counted as kept.
bool IsEmbeddedOoxmlPackage(const std::string& name) {
  for (const char* extension : {".docx", ".docm", ".dotx", ".dotm", ".xlsx", ".xlsm", ".xltx", ".xltm", ".pptx",
                                ".pptm", ".potx", ".potm", ".ppsx", ".ppsm"}) {
    if (EndsWithNoCase(name, extension)) return true;
  }
  return false;
}

// False when the package could not be walked (the reason is in
// scan->unreadable).
bool ScanEmbeddedPackage(const std::string& entry, const std::string& bytes, const PersonalDataRules& rules, int level,
                         PersonalDataScan* scan) {
  MemoryPackage nested;
  std::string reason;
  if (!ReadMemoryPackage(bytes, &nested, &reason)) {
    scan->unreadable.push_back(entry + ": the embedded document cannot be read: " + reason);
    return false;
  }
  PersonalDataScan inner = ScanPackage(
      nested.names,
      [&](const std::string& name, std::string* content) {
        const auto found = nested.contents.find(name);
        if (found == nested.contents.end()) return false;
        *content = found->second;
        return true;
      },
      rules, level + 1);
  const std::string prefix = entry + ": ";
  for (PersonalDataFinding& finding : inner.findings) {
    finding.part = prefix + finding.part;
    scan->findings.push_back(std::move(finding));
  }
  for (const std::string& unreadable : inner.unreadable) scan->unreadable.push_back(prefix + unreadable);
  for (const std::string& note : inner.notes) scan->notes.push_back(prefix + note);
  for (const std::string& kept : inner.kept) scan->kept.push_back(prefix + kept);
  if (!inner.unreadable.empty()) return false;
  for (const auto& [group, count] : inner.removed) scan->removed[group] += count;
  if (rules.remove && (!inner.edits.empty() || !inner.removals.empty())) {
    std::string rewritten;
    if (!RewritePackageBytes(bytes, inner.edits, inner.removals, &rewritten)) {
      scan->unreadable.push_back(prefix + "the embedded document cannot be written anew");
      return false;
    }
    scan->edits[entry] = std::move(rewritten);
  }
  return true;
}

}  // namespace

void WalkEmbedded(Walk* walk, const std::string& entry, const EntryReader& read, int level) {
  walk->Found(kEmbedded, entry, FileNameOf(entry));
  if (level < kEmbeddedLevels && IsEmbeddedOoxmlPackage(entry)) {
    std::string bytes;
    if (read(entry, &bytes) && ScanEmbeddedPackage(entry, bytes, walk->rules, level, walk->scan))
      ++walk->embeddedWalked;
  } else {
    ++walk->embeddedKept;
  }
}

}  // namespace personal_data
