#include "quillet/show_reading.h"

#include <algorithm>
#include <system_error>

#include "contract/field_index.h"
#include "quillet/author_list.h"
#include "quillet/package_check.h"
#include "quillet/utf16.h"

// Asks the file first; if it cannot be read, the result holds only the problem and no values.
DocumentReading ReadDocument(const PluginApi& api, const DocumentFile& document, const ReadingPlan& plan) {
  const std::vector<const FieldInfo*>& fields = plan.fields;
  DocumentReading reading;
  // The plug-in answers empty fields for a file it cannot read; a row of
  // them would hide why, so the file itself is asked first.
  reading.problem = DocumentFileProblem(document.fullPath);
  if (!reading.problem.empty()) return reading;
  const std::u16string widePath = Utf8ToUtf16(document.fullPath);
  reading.values.reserve(fields.size());
  // The values are in the plan's field order; JsonLine and the CSV row pair values[i] with
  // fields[i].
  for (const FieldInfo* field : fields) reading.values.push_back(ReadFieldValue(api, widePath, *field));
  if (!plan.authorList) return reading;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i]->index != FIELD_TRACKED_CHANGES_AUTHORS) continue;
    const FieldReading& value = reading.values[i];
    // An empty authors field means the list is known and empty. A text value is split, and any
    // other kind leaves authorsKnown false, which JSON shows as null.
    if (value.kind == ValueKind::Empty) {
      reading.authorsKnown = true;
    } else if (value.kind == ValueKind::Text) {
      reading.authorsKnown = SplitAuthorNames(api, document.fullPath, *fields[i], value.text, &reading.authors);
    }
  }
  return reading;
}

ParallelReader::ParallelReader(const PluginApi& api, const std::vector<DocumentFile>& documents,
                               const ReadingPlan& plan, unsigned jobs)
    : api_(api), documents_(documents), plan_(plan), slots_(documents.size()) {
  // No more threads than documents; with no documents none start and Take is never called.
  const size_t threads = std::min<size_t>(jobs, documents.size());
  // How far workers may run ahead of Take. Examples: jobs 1 gives 8, jobs 4 gives 16.
  window_ = std::max<size_t>(4 * threads, 8);
  // A system that refuses more threads gets the work done by those it gave;
  // with none at all, the caller reads each document itself.
  try {
    // Threads started before a system_error stay in workers_ and do the whole list.
    for (size_t t = 0; t < threads; ++t) workers_.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
  }
}

ParallelReader::~ParallelReader() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock so no worker misses it; each worker finishes its current document and
    // exits, and the unread slots are dropped.
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

DocumentReading ParallelReader::Take(size_t d) {
  // With no workers the caller reads the document itself, on its own thread.
  if (workers_.empty()) return ReadDocument(api_, documents_[d], plan_);
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return slots_[d].ready; });
  DocumentReading reading = std::move(slots_[d].reading);
  // Resets the moved-from reading so a taken document holds no memory.
  slots_[d].reading = {};
  // Assumes calls in order: taken_ is one past the last index taken.
  taken_ = d + 1;
  lock.unlock();
  // Wakes any workers held back by the window.
  changed_.notify_all();
  return reading;
}

void ParallelReader::Work() {
  for (;;) {
    size_t d;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // Also wakes when every document is claimed, so idle workers return instead of waiting for
      // ever.
      changed_.wait(lock, [&] { return stopping_ || next_ >= slots_.size() || next_ < taken_ + window_; });
      if (stopping_ || next_ >= slots_.size()) return;
      d = next_++;
    }
    // The reading runs outside the lock, so workers read at the same time.
    DocumentReading reading = ReadDocument(api_, documents_[d], plan_);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      slots_[d].reading = std::move(reading);
      slots_[d].ready = true;
    }
    changed_.notify_all();
  }
}
