// The kinds of document protection: the English name the field shows (and
// a change names), and the value of w:edit under which the document stores
// it. The editor, and quillet reading what its user typed, take them from
// here.
#pragma once

struct ProtectionKindName {
  const char* kind;       ///< as the field shows it
  const char* editValue;  ///< as the settings part stores it
};

/// "No protection" first, then in the order shown to users.
inline constexpr ProtectionKindName kProtectionKinds[] = {
    {"No protection", "none"},
    {"Read-only", "readOnly"},
    {"Filling in forms", "forms"},
    {"Comments", "comments"},
    {"Tracked changes", "trackedChanges"},
};

inline constexpr const char* kNoProtection = kProtectionKinds[0].kind;
