// QuilletInspectW and QuilletScrubW: the personal data of one document,
// listed, and removed with the field changes of a scrub in one rewrite.
//
// Both hand their answer back as a UTF-16 JSON text in the caller's buffer,
// not as records: the inventory is a list of groups of texts of any length,
// which as a structure would need pointers the library owns and a call to
// free them; a text with the size it needs returned is the host
// interface's own way with strings, needs no layout agreed between
// compilers and cannot leak.
//
//   int QuilletInspectW(const HostChar* FileName, HostChar* Json, int MaxLen);
//
// - The number of 16-bit units the JSON text needs, its terminating zero
//   included; the text is written only when MaxLen holds that many (ask
//   again with a larger buffer otherwise). The document is never changed.
// - ft_fieldempty: no usable file name, or a null buffer with MaxLen > 0.
//   ft_fileerror: the package cannot be opened.
//
//   int QuilletScrubW(const HostChar* FileName, QuilletFieldChange* Changes, int Count, int Options,
//                     const HostChar* Initials, HostChar* Report, int MaxLen);
//
// - Changes as QuilletSetValuesW takes them (the people fields, the
//   anonymisation setting, the renaming of authors), then everything the
//   personal-data walk removes, all staged under one edit lock and written
//   by one rewrite, or none of it. Options: kScrubOption* below. Initials:
//   what comment initials become (null: empty).
// - The report, written when it fits in MaxLen units (else an empty text):
//   {"removed": {group: count, ...}, "kept": [...], "notes": [...],
//   "failure": "..."}; "failure" is empty when a change was refused or the
//   document could not be locked (each change's result then says why).
// - ft_setsuccess, or the first change's failing code, or ft_fileerror when
//   the removal failed ("failure" says why) or the rewrite did.
#include <string>

#include "analysis/personal_data.h"
#include "contract/exports.h"
#include "editing/personal_data_removal.h"
#include "host/debug_log.h"
#include "plugin/set_value.h"
#include "plugin/text_conversion.h"
#include "text/text_codec.h"

namespace {

// Copies the text with its terminating zero when it fits; returns the units needed.
int DeliverJson(const std::string& json, HostChar* buffer, int maxLen) {
  std::u16string wide;
  if (!Utf8ToWide(json, &wide)) return ft_fileerror;
  const size_t needed = wide.size() + 1;
  if (buffer && maxLen > 0 && needed <= static_cast<size_t>(maxLen)) {
    for (size_t i = 0; i < wide.size(); ++i) buffer[i] = static_cast<HostChar>(wide[i]);
    buffer[wide.size()] = 0;
  } else if (buffer && maxLen > 0) {
    buffer[0] = 0;
  }
  return static_cast<int>(needed);
}

int InspectDocument(const HostChar* fileName, HostChar* json, int maxLen) {
  if (!fileName || (!json && maxLen > 0) || maxLen < 0) return ft_fieldempty;
  std::string path;
  if (!ToPackagePath(fileName, &path)) return ft_fieldempty;
  PersonalDataScan scan;
  if (!InventoryPackagePersonalData(path, &scan)) return ft_fileerror;
  return DeliverJson(PersonalDataJson(scan), json, maxLen);
}

std::string ReportJson(const ScrubOutcome& outcome) {
  std::string json = "{\"removed\":{";
  bool first = true;
  for (const auto& [group, count] : outcome.removed) {
    json += (first ? "" : ",") + JsonString(group) + ":" + std::to_string(count);
    first = false;
  }
  auto list = [](const std::vector<std::string>& items) {
    std::string text = "[";
    for (size_t i = 0; i < items.size(); ++i) text += (i ? "," : "") + JsonString(items[i]);
    return text + "]";
  };
  json += "},\"kept\":" + list(outcome.kept) + ",\"notes\":" + list(outcome.notes);
  return json + ",\"failure\":" + JsonString(outcome.failure) + "}";
}

int ScrubDocument(const HostChar* fileName, QuilletFieldChange* changes, int count, int options,
                  const HostChar* initials, HostChar* report, int maxLen) {
  DebugLog("QuilletScrubW called: count=%d options=%d\n", count, options);
  if (!fileName || count < 0 || (count > 0 && !changes) || maxLen < 0 || (!report && maxLen > 0)) return ft_fieldempty;
  if (options & ~kScrubOptionsKnown) return ft_notsupported;
  std::string path;
  if (!ToPackagePath(fileName, &path)) return ft_fieldempty;
  ScrubOptions scrub;
  scrub.dates = (options & kScrubOptionDates) != 0;
  scrub.properties = (options & kScrubOptionProperties) != 0;
  scrub.comments = (options & kScrubOptionComments) != 0;
  scrub.acceptChanges = (options & kScrubOptionAcceptChanges) != 0;
  if (initials) {
    std::u16string wide;
    for (const HostChar* c = initials; *c; ++c) wide += static_cast<char16_t>(*c);
    scrub.initials = WideToUtf8(wide);
  }
  // "failure" stays empty when the removal never ran (a change was refused,
  // or the document could not be locked): the changes' results say why.
  ScrubOutcome outcome;
  const int result =
      ApplyFieldChangesAnd(std::move(path), changes, static_cast<size_t>(count), [&](StagedPackage* package) {
        outcome = StagePersonalDataRemoval(package, scrub);
        return outcome.staged;
      });
  if (result != ft_setsuccess && outcome.staged) outcome.failure = "the document could not be written";
  DeliverJson(ReportJson(outcome), report, maxLen);
  return result;
}

}  // namespace

QUILLET_EXPORT int QUILLET_API QuilletInspectW(const HostChar* FileName, HostChar* Json, int MaxLen) {
  try {
    return InspectDocument(FileName, Json, MaxLen);
  } catch (...) {
    return ft_fileerror;
  }
}

QUILLET_EXPORT int QUILLET_API QuilletScrubW(const HostChar* FileName, QuilletFieldChange* Changes, int Count,
                                             int Options, const HostChar* Initials, HostChar* Report, int MaxLen) {
  try {
    return ScrubDocument(FileName, Changes, Count, Options, Initials, Report, MaxLen);
  } catch (...) {
    return ft_fileerror;
  }
}
