#include "analysis/field_evaluation.h"

#include <utility>

#include "analysis/document_cache.h"
#include "analysis/field_table.h"
#include "analysis/word_parts_walk.h"
#include "package/word_package_names.h"

namespace {

// What the word-part walk gives: kept from an earlier walk of this load, or
// walked now (outside the cache lock) and kept when nothing stopped it. The
// walk also reads the main document's hidden-text flag when that is not
// known yet; a stop cannot spoil that flag, which is then read on its own.
struct WalkedValues {
  RevisionData revisions;
  bool hiddenText = false;
};

WalkedValues WalkedValuesOf(const std::string& path, const DocumentInfo& snapshot, bool hiddenTextKnown,
                            bool needHiddenText, const std::atomic<bool>& stop) {
  WalkedValues values;
  values.hiddenText = snapshot.hiddenText;
  if (snapshot.revisionsKnown && (hiddenTextKnown || !needHiddenText)) {
    values.revisions = snapshot.revisions;
    return values;
  }
  if (snapshot.revisionsKnown) {
    values.revisions = snapshot.revisions;
    values.hiddenText = ReadMainDocumentHiddenText(path, snapshot.partNames.mainDocument);
    StoreHiddenText(path, snapshot.loadGeneration, values.hiddenText);
    return values;
  }
  WordPartsWalk walk = WalkWordParts(path, CachedPackageDirectory(path, snapshot.loadGeneration), snapshot.partNames,
                                     snapshot.walkedParts, !hiddenTextKnown, stop);
  if (walk.complete) StoreRevisionData(path, snapshot.loadGeneration, walk.revisions);
  if (!hiddenTextKnown) {
    if (!walk.hiddenTextKnown && needHiddenText) {
      walk.hiddenText = ReadMainDocumentHiddenText(path, snapshot.partNames.mainDocument);
      walk.hiddenTextKnown = true;
    }
    if (walk.hiddenTextKnown) {
      StoreHiddenText(path, snapshot.loadGeneration, walk.hiddenText);
      values.hiddenText = walk.hiddenText;
    }
  }
  values.revisions = std::move(walk.revisions);
  return values;
}

// What one field request copies out of the cached record: the value it
// shows and what the word-part walk needs, nothing else.
struct FieldInputs {
  const FieldDefinition* field = nullptr;
  DocumentInfo d;
  bool hiddenTextKnown = false;
};

void CopyFieldInputs(void* context, const DocumentInfo& r, bool hiddenTextKnown) {
  FieldInputs& in = *static_cast<FieldInputs*>(context);
  DocumentInfo& d = in.d;
  in.hiddenTextKnown = hiddenTextKnown;
  d.loadGeneration = r.loadGeneration;
  d.hiddenText = r.hiddenText;
  d.revisionsKnown = r.revisionsKnown;
  if (!in.field) return;  // outside the table: loaded as for any request, nothing shown
  if (r.revisionsKnown && NeedsRevisions(*in.field)) {
    d.revisions.hasTrackedChanges = r.revisions.hasTrackedChanges;
    const RevisionStatistics& from = r.revisions.statistics;
    RevisionStatistics& to = d.revisions.statistics;
    to.insertions = from.insertions;
    to.deletions = from.deletions;
    to.moves = from.moves;
    to.formattingChanges = from.formattingChanges;
    to.total = from.total;
    if (in.field->walk == WalkNeed::kAuthors) d.revisions.authors = r.revisions.authors;
  }
  in.field->access.copy(r, &d);
  // Where the parts are, for a walk or a hidden-text read still to come.
  const bool walks = NeedsRevisions(*in.field) || in.field->walk == WalkNeed::kHiddenText;
  if (walks && (!r.revisionsKnown || !hiddenTextKnown)) d.partNames = r.partNames;
  if (walks && !r.revisionsKnown) d.walkedParts = r.walkedParts;
}

}  // namespace

FieldValue EvaluateField(const std::string& path, int fieldIndex, const std::atomic<bool>& stop) {
  if (!IsWordPackageName(path)) return FieldValue();
  const FieldDefinition* field = FindFieldDefinition(fieldIndex);
  // The private copy of what this field needs, taken in the same hold of the
  // cache lock as a load on a miss.
  FieldInputs inputs;
  inputs.field = field;
  PickFromCachedDocument(path, &CopyFieldInputs, &inputs);
  if (!field) return FieldValue();
  const DocumentInfo& d = inputs.d;
  const bool hiddenTextKnown = inputs.hiddenTextKnown;

  if (field->walk == WalkNeed::kCounts && stop.load(std::memory_order_relaxed)) return FieldValue();
  WalkedValues walked;
  if (NeedsRevisions(*field) || (field->walk == WalkNeed::kHiddenText && !hiddenTextKnown)) {
    walked = WalkedValuesOf(path, d, hiddenTextKnown, field->walk == WalkNeed::kHiddenText, stop);
  } else {
    walked.hiddenText = d.hiddenText;
  }
  return field->access.value(FieldSources{d, walked.revisions, walked.hiddenText});
}
