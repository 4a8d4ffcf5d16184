// Changing one property of the core or extended properties part: the part is
// read as staged so far, the element's text spliced in (every other byte
// stays) and the new part text staged for the document's one rewrite. The
// `entry` of each call is the part's usual name (docProps/core.xml or
// docProps/app.xml); the part changed is the one the package's
// relationships name, wherever it lives.
#pragma once

#include <cstdint>
#include <string>

#include "editing/staged_package.h"

/// Sets the element's text (UTF-8). With `skipWhenShown` nothing is staged
/// when the text equals what the reader shows, and a package without the
/// part takes an empty text as no change.
ChangeResult StagePropertyText(StagedPackage* package, const char* entry, const char* element, const std::string& text,
                               bool skipWhenShown);

/// Sets a date, given as a UTC file time, in W3CDTF form.
ChangeResult StagePropertyDate(StagedPackage* package, const char* entry, const char* element, uint64_t fileTime);

/// Sets a number in decimal form.
ChangeResult StagePropertyNumber(StagedPackage* package, const char* entry, const char* element, int32_t number);
