// The record of QuilletSetValuesW, the library's own entry point for changing
// several fields of one document at once. No file manager calls it; quillet
// does. It is laid out as a C structure, so that a caller built by another
// compiler (or for the other architecture's DLL) puts each member where the
// library reads it.
#pragma once

#include <cstddef>

/// One change of a field, as ContentSetValueW takes it, and what became of
/// it. The caller fills the first four members; the call sets the last two
/// for every change once the array is accepted.
struct QuilletFieldChange {
  int fieldIndex;
  int unitIndex;
  int fieldType;
  void* fieldValue;
  /// ft_setsuccess when the change was applied or already held; otherwise
  /// the code ContentSetValueW would give this change.
  int result;
  /// 1 when the document was written and holds a part text this change
  /// made; 0 when it already held the change or nothing was written.
  int written;
};

static_assert(offsetof(QuilletFieldChange, fieldIndex) == 0, "the field first");
static_assert(offsetof(QuilletFieldChange, unitIndex) == 4, "the unit at 4");
static_assert(offsetof(QuilletFieldChange, fieldType) == 8, "the type at 8");
static_assert(offsetof(QuilletFieldChange, fieldValue) == (sizeof(void*) == 8 ? 16 : 12),
              "the value at 12 (32-bit) or 16 (64-bit, after 4 bytes of padding)");
static_assert(offsetof(QuilletFieldChange, result) == (sizeof(void*) == 8 ? 24 : 16), "the result after the value");
static_assert(offsetof(QuilletFieldChange, written) == (sizeof(void*) == 8 ? 28 : 20), "written after the result");
static_assert(sizeof(QuilletFieldChange) == (sizeof(void*) == 8 ? 32 : 24), "24 bytes on 32-bit, 32 on 64-bit");
