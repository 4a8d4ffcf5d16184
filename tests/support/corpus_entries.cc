/*
 * Opens each .docx that CorpusFiles finds with libzip and hands every entry, read whole into
 * memory, to the visitor; documents that will not open and entries that cannot be stat'ed, opened
 * or fully read are skipped without notice.
 */
#include "support/corpus_entries.h"

#include <zip.h>

#include "support/corpus.h"

void ForEachCorpusEntry(
    const std::string& dir,
    const std::function<void(const std::string& path, const std::string& name, const std::string& bytes)>& visit) {
  for (const std::string& path : CorpusFiles(dir)) {
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!zip) continue;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
      zip_stat_t stat;
      if (zip_stat_index(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &stat) != 0) continue;
      zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
      if (!file) continue;
      std::string bytes(static_cast<size_t>(stat.size), '\0');
      const zip_int64_t got = bytes.empty() ? 0 : zip_fread(file, &bytes[0], bytes.size());
      zip_fclose(file);
      // Only an entry whose read returned exactly its stated size is visited; an empty entry skips
      // the read and counts as whole.
      if (got == static_cast<zip_int64_t>(bytes.size())) visit(path, stat.name, bytes);
    }
    zip_discard(zip);
  }
}
