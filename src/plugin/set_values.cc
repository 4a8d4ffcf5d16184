// QuilletSetValuesW: several field changes of one document in one rewrite.
//
// A scrub empties four people fields, sets the anonymisation and renames
// every author; made as five ContentSetValueW calls it is five rewrites, and
// a stop or an I/O failure between two of them leaves a document scrubbed
// half-way. The host interface has no call for several changes (its batch
// flags only mark the first and last call of a series), and a file manager
// must keep seeing exactly the calls it knows, so the several changes come
// through an entry point of the library's own, exported beside the host's
// with the same convention. Each change is the triple ContentSetValueW takes
// and is decoded by the same code; all of them are staged under one edit
// lock and written by one rewrite, or none is written.
//
//   int QuilletSetValuesW(const HostChar* FileName, QuilletFieldChange* Changes, int Count, int flags);
//
// - Changes are applied in order; a change sees the part texts the earlier
//   ones made (two changes of one part compose).
// - ft_setsuccess: every change was applied or already held; the document
//   was rewritten once, or not at all when no change had anything to write.
// - Otherwise nothing was written and the result is the first change's
//   code that is not ft_setsuccess: the code ContentSetValueW would give
//   that change, or ft_fileerror for every change with a text to write
//   when the one rewrite failed. Each change's `result` says which.
// - ft_fieldempty, with no change touched: no usable file name (null, or
//   holding a lone surrogate), a null array or a count below 1. ft_notsupported: flags other than 0 (none is defined).
//   Field -1, the host's notice that ends a batch, is no change here and
//   gets ft_notsupported.
#include <string>

#include "contract/exports.h"
#include "host/debug_log.h"
#include "plugin/set_value.h"
#include "plugin/text_conversion.h"

namespace {

int SetFieldValues(const HostChar* fileName, QuilletFieldChange* changes, int count, int flags) {
  DebugLog("QuilletSetValuesW called: count=%d flags=%d\n", count, flags);
  if (!fileName || !changes || count < 1) return ft_fieldempty;
  if (flags != 0) return ft_notsupported;
  std::string path;
  if (!ToPackagePath(fileName, &path)) return ft_fieldempty;
  for (int i = 0; i < count; ++i) {
    DebugLog("change %d: fieldIndex=%d fieldType=%d fieldValue=%p\n", i, changes[i].fieldIndex, changes[i].fieldType,
             changes[i].fieldValue);
  }
  return ApplyFieldChanges(std::move(path), changes, static_cast<size_t>(count));
}

}  // namespace

QUILLET_EXPORT int QUILLET_API QuilletSetValuesW(const HostChar* FileName, QuilletFieldChange* Changes, int Count,
                                                 int flags) {
  try {
    return SetFieldValues(FileName, Changes, Count, flags);
  } catch (...) {
    return ft_fileerror;
  }
}
