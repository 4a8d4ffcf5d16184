// Reading a CSV table as show --csv writes it, and as spreadsheet programs
// write it back: RFC 4180 quoting, CRLF, LF or CR line ends, an optional
// UTF-8 byte order mark.
#pragma once

#include <string>
#include <vector>

/// The records of `text`, each a list of cells. A line break inside a
/// quoted cell is kept in the cell; a last line without a line end is a
/// record; blank lines are skipped. Returns false with `problem` set
/// ("line 4: a quoted cell is not closed") when the text is no CSV.
bool ReadCsv(const std::string& text, std::vector<std::vector<std::string>>* records, std::string* problem);
