// The revision elements of WordprocessingML and what the scans make of each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "analysis/document_info.h"

// What each scan makes of an element name.
/// What the scans make of an element name, as bits.
enum RevisionRole : unsigned {
  kNone = 0,
  kChange = 1u << 0,      // a tracked change: the document "contains tracked changes"
  kInsertion = 1u << 1,   // counted as an insertion
  kDeletion = 1u << 2,    // counted as a deletion
  kMove = 1u << 3,        // counted as a move (the source side only)
  kFormatting = 1u << 4,  // a property change: counted once per kind
  kAuthorRead = 1u << 5,  // its author attributes name a reviser
};

constexpr unsigned kPropertyChange = kChange | kFormatting | kAuthorRead;

/// The roles of a WordprocessingML element by its local name (of `length`
/// bytes): the caller has found the name's namespace to be that one.
unsigned RevisionRolesOfLocalName(const char* local, size_t length);

/// Bit `length` of `of[letter]` is set when a local name of the vocabulary
/// has that first letter and that length.
struct RevisionNameShapes {
  uint32_t of[128];
};
extern const RevisionNameShapes kRevisionNameShapes;

/// False for a local name that cannot be in the vocabulary, told by its
/// first letter and length alone: most names of a part, without a call.
inline bool MayBeRevisionName(const char* local, size_t length) {
  const auto letter = static_cast<unsigned char>(local[0]);
  return length > 0 && length < 32 && letter < 128 && ((kRevisionNameShapes.of[letter] >> length) & 1u) != 0;
}

/// Counts a formatting change once per kind ("element:first child").
void AddFormattingKind(std::string kind, RevisionStatistics* statistics);

/// Counts one element of the given roles found in a parsed tree: an
/// insertion, a deletion, a move, or a formatting change of the kind named by
/// the element and its first child element (null when it has none).
void CountRevisionElement(const char* name, const char* firstChildName, unsigned roles, RevisionStatistics* statistics);

/// The total: insertions, deletions, moves and formatting kinds.
void SumRevisionTotal(RevisionStatistics* statistics);
