/*
 * Fills SettingsScan and CommentsScan from the element scan's callbacks, so their values are taken
 * as the tags stream by. The settings start handler works by depth: the root's name at 1, then at
 * 2 the first child of each requested name, the first protection element and the first w:compat.
 * At 3 it reads the compatibility setting only while that first w:compat is open, a window the end
 * handler closes. FindScannedSetting reads the filled children after the scan.
 */
#include "analysis/settings_scan.h"

#include <algorithm>
#include <cstring>

namespace {

bool OnSettingsStart(void* context, const XmlStartTag& tag) {
  SettingsScan& scan = *static_cast<SettingsScan*>(context);
  // Counts every tag at every depth, the root included, before any test of its name.
  scan.mostAttributes = std::max(scan.mostAttributes, tag.attributeCount);
  if (tag.depth == 1) {
    scan.rootIsSettings = XmlTagIs(tag, {kW, "settings"});
  } else if (tag.depth == 2) {
    // The tree's FirstTreeChild: the first child of each name counts.
    for (ScannedSetting& child : scan.children) {
      if (child.present || !XmlTagIs(tag, {kW, child.local})) continue;
      child.present = true;
      child.hasValue = FindXmlAttributeNamed(tag, {kW, "val"}, &child.value);
    }
    if (!scan.protectionPresent && XmlTagIs(tag, {kW, "documentProtection"})) {
      scan.protectionPresent = true;
      scan.hasEnforcement = FindXmlAttributeNamed(tag, {kW, "enforcement"}, &scan.enforcement);
      scan.hasEdit = FindXmlAttributeNamed(tag, {kW, "edit"}, &scan.edit);
    }
    if (!scan.compatSeen && XmlTagIs(tag, {kW, "compat"})) {
      scan.compatSeen = true;
      // A self-closing w:compat opens no window, yet compatSeen stays set, so a later w:compat is
      // never read.
      scan.inCompat = !tag.selfClosing;
    }
  } else if (tag.depth == 3 && scan.inCompat && !scan.compatibilityFound && XmlTagIs(tag, {kW, "compatSetting"})) {
    std::string name;
    // Compared as the tree's reading compares it: up to a NUL of the value.
    if (FindXmlAttributeNamed(tag, {kW, "name"}, &name) && std::strcmp(name.c_str(), "compatibilityMode") == 0) {
      scan.compatibilityFound = true;
      scan.compatibilityHasValue = FindXmlAttributeNamed(tag, {kW, "val"}, &scan.compatibilityValue);
    }
  }
  return true;
}

void OnSettingsEnd(void* context, int depth) {
  SettingsScan& scan = *static_cast<SettingsScan*>(context);
  // Any element ending at depth 2 closes the window, and compatSeen keeps it from opening again.
  if (depth == 2) scan.inCompat = false;
}

bool OnCommentsStart(void* context, const XmlStartTag& tag) {
  CommentsScan& scan = *static_cast<CommentsScan*>(context);
  scan.mostAttributes = std::max(scan.mostAttributes, tag.attributeCount);
  if (tag.depth == 2 && XmlTagIs(tag, {kW, "comment"})) ++scan.count;
  return true;
}

void OnCommentsEnd(void*, int) {}

}  // namespace

XmlElementHandlers SettingsScanHandlers(SettingsScan* scan) { return {scan, &OnSettingsStart, &OnSettingsEnd}; }

const ScannedSetting* FindScannedSetting(const SettingsScan& scan, const char* local) {
  for (const ScannedSetting& child : scan.children) {
    // The first entry of that name decides: a requested but absent child gives null, just as an
    // unrequested name does.
    if (std::strcmp(child.local, local) == 0) return child.present ? &child : nullptr;
  }
  return nullptr;
}

XmlElementHandlers CommentsScanHandlers(CommentsScan* scan) { return {scan, &OnCommentsStart, &OnCommentsEnd}; }
