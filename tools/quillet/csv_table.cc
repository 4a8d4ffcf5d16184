/*
 * Splits CSV text into records of cells in one pass by index, counting source lines for the error
 * messages. A quoted cell is read whole by an inner loop. Commas end a cell, and CR, LF or CRLF
 * end a record. endRecord flushes the pending cell at each record end and once more at the end of
 * input.
 */
#include "quillet/csv_table.h"

bool ReadCsv(const std::string& text, std::vector<std::vector<std::string>>* records, std::string* problem) {
  records->clear();
  // Skips a leading UTF-8 byte order mark so the first header cell matches its name.
  size_t i = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  size_t line = 1;
  std::vector<std::string> record;
  std::string cell;
  bool cellStarted = false;  // the record has begun
  bool atCellStart = true;   // nothing of the current cell read yet
  const auto endRecord = [&] {
    // A blank line holds no cell at all; a record of one empty cell is one.
    if (cellStarted || !record.empty()) {
      record.push_back(cell);
      records->push_back(record);
    }
    record.clear();
    cell.clear();
    cellStarted = false;
    atCellStart = true;
  };
  while (i < text.size()) {
    const char c = text[i];
    // A quote opens a quoted cell only at a cell's start; anywhere else it is kept as a plain
    // character.
    if (c == '"' && atCellStart) {
      const size_t opened = line;
      cellStarted = true;
      atCellStart = false;
      ++i;
      for (;;) {
        if (i >= text.size()) {
          *problem = "line " + std::to_string(opened) + ": a quoted cell is not closed";
          return false;
        }
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            cell += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        if (text[i] == '\n') ++line;
        cell += text[i++];
      }
      if (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
        *problem = "line " + std::to_string(line) + ": text after the closing quote of a cell";
        return false;
      }
      continue;
    }
    if (c == ',') {
      record.push_back(cell);
      cell.clear();
      cellStarted = true;
      atCellStart = true;
      ++i;
      continue;
    }
    if (c == '\r' || c == '\n') {
      endRecord();
      // CRLF counts as one line end, not as a blank line.
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      ++line;
      continue;
    }
    cell += c;
    cellStarted = true;
    atCellStart = false;
    ++i;
  }
  endRecord();
  return true;
}
