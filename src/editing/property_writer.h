// Core and extended property elements, set by splicing the part text.
#pragma once

#include <string>

/// Sets element `name` of the part (docProps/core.xml or docProps/app.xml) to
/// value, adding the element (and a namespace declaration) when missing.
bool SetPartElementText(std::string* text, const std::string& entryName, const std::string& name,
                        const std::string& value);
