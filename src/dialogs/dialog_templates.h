// The two editing dialogs as in-memory templates in the layout that
// DialogBoxIndirectParamW reads (a DLGTEMPLATE header, then DLGITEMTEMPLATE items).
#pragma once

#include <cstddef>
#include <cstdint>

/// Control identifiers shared by the templates and the dialog procedures.
enum DialogControl : uint16_t {
  kOldAuthorEdit = 101,
  kNewAuthorEdit = 102,
  kRestrictionList = 201,
  kPasswordLabel = 202,
  kPasswordEdit = 203,
  kOldAuthorLabel = 301,
  kNewAuthorLabel = 302,
  kRestrictionLabel = 303,
};

/// Writes 16-bit words, 32-bit words and UTF-16 texts into a template buffer.
struct DialogTemplateWriter {
  unsigned char* buffer;
  size_t position;

  void Word(uint16_t value);
  void DoubleWord(uint32_t value);
  void Text(const char16_t* text);
  /// Pads with a zero word to the next 4-byte boundary.
  void AlignToDoubleWord();
  /// One control; `style` gets WS_CHILD | WS_VISIBLE added.
  void AppendItem(uint32_t style, int16_t x, int16_t y, int16_t width, int16_t height, uint16_t id,
                  const char16_t* className, const char16_t* text);
};

/// Size of each process-wide template buffer.
constexpr size_t kDialogTemplateBufferSize = 4096;

/// Rebuilds the renaming template and returns it (valid until the next build).
const void* BuildRenameAuthorTemplate();

/// Rebuilds the protection template and returns it.
const void* BuildProtectionTemplate();
