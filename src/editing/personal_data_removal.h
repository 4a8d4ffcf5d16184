// The part of a scrub that no field reaches: everything the personal-data
// walk finds that is metadata, staged for the document's one rewrite
// together with the field changes of the same call.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "editing/staged_package.h"

/// What a scrub removes beyond the metadata it always removes.
struct ScrubOptions {
  bool dates = false;          ///< the dates of changes and comments, the core dates, the editing time
  bool properties = false;     ///< Title, Subject, Keywords, Description, Category, Status
  bool comments = false;       ///< every comment with its ranges and references
  bool acceptChanges = false;  ///< every tracked change accepted
  std::string initials;        ///< what comment initials become
};

/// What staging the removal did.
struct ScrubOutcome {
  bool staged = false;  ///< false: nothing staged, `failure` says why
  std::string failure;
  std::map<std::string, size_t> removed;  ///< group -> how many places
  std::vector<std::string> kept;          ///< content that stays, counted
  std::vector<std::string> notes;
};

/// Stages the removal on `package`, on the texts the earlier changes of
/// the call staged. A part that may hold personal data and cannot be read
/// fails the whole document: a scrub that cannot see everything is not done.
ScrubOutcome StagePersonalDataRemoval(StagedPackage* package, const ScrubOptions& options);
