// The values the load takes from the settings and comments parts, read as
// the element scan streams by instead of from a tinyxml2 tree: a settings
// part of some producers holds tens of thousands of elements, and building
// and freeing their tree cost more than everything else of a cold read.
// Each answer is what the tree's reading of the same text gives; a text the
// scan leaves undecided is read from the tree as before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "xml/reading_scan.h"

/// An element among the root's children, the first of its name.
struct ScannedSetting {
  const char* local = nullptr;  ///< its WordprocessingML name
  bool present = false;
  bool hasValue = false;  ///< it carries w:val
  std::string value;
};

/// What a scan of the settings part found.
struct SettingsScan {
  /// Asked for by local name before the scan: the switches and the protection.
  std::vector<ScannedSetting> children;
  bool rootIsSettings = false;
  /// The first w:compatSetting of the first w:compat whose w:name is
  /// "compatibilityMode", and its w:val.
  bool compatibilityFound = false;
  bool compatibilityHasValue = false;
  std::string compatibilityValue;
  /// The protection element's two attributes.
  bool protectionPresent = false;
  bool hasEnforcement = false;
  std::string enforcement;
  bool hasEdit = false;
  std::string edit;
  /// The most attributes of one start tag (tinyxml2 is kept from more).
  size_t mostAttributes = 0;
  // Where the scan stands: inside the first w:compat, and past it.
  bool inCompat = false;
  bool compatSeen = false;
};

/// The handlers that fill `scan`; its `children` name what to look for.
XmlElementHandlers SettingsScanHandlers(SettingsScan* scan);

/// The value of the first child of that name, or null when it is absent.
const ScannedSetting* FindScannedSetting(const SettingsScan& scan, const char* local);

/// What a scan of the comments part found: the root's w:comment children.
struct CommentsScan {
  int32_t count = 0;
  size_t mostAttributes = 0;
};

/// The handlers that fill `scan`.
XmlElementHandlers CommentsScanHandlers(CommentsScan* scan);
