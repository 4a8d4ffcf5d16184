// The choice texts of the three multiple-choice fields, in both directions.
#pragma once

/// The text of a choice index for field 24, 25 or 27; "" for other fields.
const char* ChoiceText(int fieldIndex, int index);

/// The choice text a set-value pointer designates, or null. Small values are
/// choice numbers, not addresses, and are never read through.
const char* ResolveChoiceText(const void* value);

/// The choice index a set-value pointer designates for the field, or -1.
int ChoiceIndex(int fieldIndex, const void* value, int count);
