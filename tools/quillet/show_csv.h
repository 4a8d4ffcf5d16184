// The CSV output of `quillet show --csv`: RFC 4180, UTF-8, one record per
// document under a header of field names.
#pragma once

#include <string>
#include <vector>

/// One CSV record, ended by CRLF as RFC 4180 has it.
std::string CsvRow(const std::vector<std::string>& cells);
