/*
 * Maps WordprocessingML element names to role bits and turns found elements into tallies. One name
 * table drives two lookups: a per-letter bitmask, built at compile time, that rejects most names
 * by first letter and length alone, and a per-letter entry list searched only when the mask
 * allows. The counting helpers then turn an element's roles into insertion, deletion, move or
 * formatting-kind counts and a total.
 */
#include "analysis/revision_vocabulary.h"

#include <cstring>
#include <utility>

namespace {

struct Vocabulary {
  const char* name;
  unsigned roles;
  size_t length;  // of the name, so that most names are turned away on it
};

// Each length counts the "w:" prefix and must equal strlen(name). "w:moveTo" carries only
// kAuthorRead, so it is never counted as a move.
constexpr Vocabulary kVocabulary[] = {
    {"w:ins", kChange | kInsertion | kAuthorRead, 5},
    {"w:del", kChange | kDeletion | kAuthorRead, 5},
    {"w:moveFrom", kChange | kMove | kAuthorRead, 10},
    {"w:moveTo", kAuthorRead, 8},
    {"w:moveFromRangeStart", kAuthorRead, 20},
    {"w:moveToRangeStart", kAuthorRead, 18},
    {"w:rPrChange", kPropertyChange, 11},
    {"w:pPrChange", kPropertyChange, 11},
    {"w:sectPrChange", kPropertyChange, 14},
    {"w:tblPrChange", kPropertyChange, 13},
    {"w:tblGridChange", kPropertyChange, 15},
    {"w:trPrChange", kPropertyChange, 12},
    {"w:tcPrChange", kPropertyChange, 12},
    {"w:shd", kAuthorRead, 5},
    {"w:border", kAuthorRead, 8},
    {"w:jc", kAuthorRead, 4},
    {"w:ind", kAuthorRead, 5},
    {"w:spacing", kAuthorRead, 9},
    {"w:numPr", kAuthorRead, 7},
    {"w:tabs", kAuthorRead, 6},
    {"w:altChunk", kAuthorRead, 10},
    {"w:smartTagPr", kAuthorRead, 12},
    {"w:customXmlPr", kAuthorRead, 13},
    {"w:sdtPr", kAuthorRead, 7},
    {"w:style", kAuthorRead, 7},
    {"w:tblLook", kAuthorRead, 9},
};

constexpr RevisionNameShapes MakeNameShapes() {
  RevisionNameShapes shapes{};
  // Sets the bit at the local name's length; "w:ins", for example, sets bit 3 of of['i'], and the
  // longest local name (18 bytes) fits the 32-bit word.
  for (const Vocabulary& entry : kVocabulary) {
    // The local name follows "w:".
    shapes.of[static_cast<unsigned char>(entry.name[2])] |= 1u << (entry.length - 2);
  }
  return shapes;
}

}  // namespace

extern const RevisionNameShapes kRevisionNameShapes = MakeNameShapes();

unsigned RevisionRolesOfLocalName(const char* local, size_t length) {
  // The shortest local name in the table, "jc", has two bytes.
  if (length < 2) return kNone;
  // The names that share their first letter, found by that letter.
  struct ByLetter {
    // Each row lists that letter's entries and then a null that stops the search, so a letter
    // holds at most seven names; 's' and 't' use six each.
    const Vocabulary* entries[128][8] = {};
    ByLetter() {
      for (const Vocabulary& entry : kVocabulary) {
        const Vocabulary** slot = entries[static_cast<unsigned char>(entry.name[2])];
        while (*slot) ++slot;
        *slot = &entry;
      }
    }
  };
  static const ByLetter byLetter;
  const auto letter = static_cast<unsigned char>(local[0]);
  if (letter >= 128) return kNone;
  for (const Vocabulary* const* entry = byLetter.entries[letter]; *entry; ++entry) {
    // The entry length includes "w:", so the local "ins" (3 bytes) matches the entry of length 5.
    if ((*entry)->length == length + 2 && std::memcmp(local, (*entry)->name + 2, length) == 0) return (*entry)->roles;
  }
  return kNone;
}

void AddFormattingKind(std::string kind, RevisionStatistics* statistics) {
  // formattingChanges rises only for a new kind, so it stays equal to the number of distinct
  // kinds.
  if (statistics->formattingKinds.insert(std::move(kind)).second) ++statistics->formattingChanges;
}

void CountRevisionElement(const char* name, const char* firstChildName, unsigned roles,
                          RevisionStatistics* statistics) {
  // The first role that matches wins, in this order; an element with only kChange or kAuthorRead
  // bits counts nothing.
  if (roles & kInsertion) {
    ++statistics->insertions;
  } else if (roles & kDeletion) {
    ++statistics->deletions;
  } else if (roles & kMove) {
    ++statistics->moves;
  } else if (roles & kFormatting) {
    // This gives kinds such as "w:rPrChange:w:rPr", or "w:rPrChange:noChild" for a change with no
    // child element.
    AddFormattingKind(std::string(name) + ":" + (firstChildName ? firstChildName : "noChild"), statistics);
  }
}

void SumRevisionTotal(RevisionStatistics* statistics) {
  statistics->total =
      statistics->insertions + statistics->deletions + statistics->moves + statistics->formattingChanges;
}
