// Reading the fields of many documents for `quillet show`, on as many
// threads as asked, the readings handed over in list order.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "quillet/field_list.h"
#include "quillet/field_value.h"
#include "quillet/file_walk.h"
#include "quillet/plugin_api.h"

/// What one document gave: the reason it could not be read, or its values.
struct DocumentReading {
  std::string problem;
  std::vector<FieldReading> values;
  bool authorsKnown = false;  // whether `authors` holds the authors one by one
  std::vector<std::string> authors;
};

/// The fields to read, and whether the authors are wanted one by one.
struct ReadingPlan {
  std::vector<const FieldInfo*> fields;
  bool authorList = false;
};

/// One document's reading: the file asked first, then each field of the plan.
DocumentReading ReadDocument(const PluginApi& api, const DocumentFile& document, const ReadingPlan& plan);

/// Reads the documents on worker threads, each taking the next unread one as
/// a host's threads would, while the caller takes the readings in list order.
/// Workers stay a bounded distance ahead of the caller, so a slow terminal
/// does not make the whole folder's values pile up in memory.
class ParallelReader {
 public:
  ParallelReader(const PluginApi& api, const std::vector<DocumentFile>& documents, const ReadingPlan& plan,
                 unsigned jobs);
  ~ParallelReader();
  ParallelReader(const ParallelReader&) = delete;
  ParallelReader& operator=(const ParallelReader&) = delete;

  /// The reading of document `d`, waiting for it; each is taken once, in order.
  DocumentReading Take(size_t d);

 private:
  struct Slot {
    bool ready = false;
    DocumentReading reading;
  };

  void Work();

  const PluginApi& api_;
  const std::vector<DocumentFile>& documents_;
  const ReadingPlan& plan_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Slot> slots_;
  size_t next_ = 0;   // the next document a worker takes
  size_t taken_ = 0;  // documents the caller has taken
  size_t window_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};
