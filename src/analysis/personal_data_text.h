// What the places of personal data share when they read a part: values as
// a person reads them, out of the part's text, and the names and targets
// that part texts and relationships carry.
#pragma once

#include <string>

#include "xml/xml_scanner.h"

namespace personal_data {

std::string Slice(const std::string& text, size_t start, size_t end);

/// An attribute's value, its references resolved.
std::string AttributeValue(const std::string& text, const XmlAttribute& attribute);

/// The character data between `from` and `to`, tags left out and pieces
/// joined by a blank where markup stood between them.
std::string TextContent(const std::string& text, size_t from, size_t to);

/// The attribute values of every tag between `from` and `to`, "name=value"
/// joined by "; ", namespace declarations left out.
std::string AttributeValues(const std::string& text, size_t from, size_t to);

bool EndsWithNoCase(const std::string& text, const char* suffix);
bool StartsWithNoCase(const std::string& text, const char* prefix);

/// Whether an entry is an XML part the walk reads, by its name.
bool IsXmlEntry(const std::string& name);

/// The last segment of a path written with either separator.
std::string FileNameOf(const std::string& path);

/// Whether a path names a folder besides its file.
bool HasFolder(const std::string& path);

/// "local path" or "network path" for a target that leaves the package for
/// the user's own disk or a share; null for any other.
const char* LocalOrNetworkKind(const std::string& target);

}  // namespace personal_data
