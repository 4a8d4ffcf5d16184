// The plug-in's exports called the way a file manager calls them: UTF-16
// paths, one field at a time, a buffer of the host's size.
#pragma once

#include <string>

/// The host's form of a UTF-8 path.
std::u16string HostPath(const std::string& path);

/// One value request; returns the host's type code.
int ReadField(const std::u16string& path, int field);

/// All 34 fields, in catalogue order.
void ReadAllFields(const std::u16string& path);

/// The five fields a listing typically shows: Title, Author, Modified,
/// Pages, Contains tracked changes.
void ReadListingColumns(const std::u16string& path);

/// The host's notice that it reads a new folder (the cache is emptied).
void ForgetCachedFile();

/// Every field of path as one line of text each, for comparing two builds;
/// `reverse` asks for them from the last field to the first (the lines stay
/// in field order).
std::string DescribeAllFields(const std::u16string& path, bool reverse = false);

/// ContentSetValueW of the title; true on success.
bool SetTitle(const std::u16string& path, const std::u16string& title);

/// ContentSetValueW of field 27 with the choice "Enabled"; true on success.
bool EnableChangeTracking(const std::u16string& path);
