// Parts said in one line: the names of a list, the pieces of a report.
#pragma once

#include <string>
#include <vector>

/// The parts in order with `separator` between each two of them.
std::string Joined(const std::vector<std::string>& parts, const std::string& separator);
