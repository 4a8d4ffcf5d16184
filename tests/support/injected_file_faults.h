// Programs the file seam of the test build: the n-th time a step is taken
// it fails, or the process is killed there.
#pragma once

#include <functional>
#include <string>

#include "platform/file_faults.h"

/// What the programmed occurrence of a step does.
enum class FileFault { kFail, kKill };

/// From now on, the `occurrence`-th (1-based) time `step` is taken it does
/// `fault`; counting starts afresh. Only one fault is programmed at a time.
void InjectFileFault(FileStep step, int occurrence, FileFault fault);

/// From now on, the `occurrence`-th (1-based) time `step` is taken, `action`
/// runs first (on the thread taking the step, with no seam lock held) and
/// the step then goes on as usual: another program acting at exactly that
/// moment. Takes the place of any programmed fault; counting starts afresh.
void InjectFileAction(FileStep step, int occurrence, std::function<void()> action);

/// Clears the programmed fault and the counts.
void ClearFileFaults();

/// How often `step` was taken since the last InjectFileFault/ClearFileFaults.
int FileStepCount(FileStep step);

/// Whether the programmed fault (or action) has happened.
bool FileFaultHappened();

/// Programs a fault from the text "step:occurrence:fail|kill" (as handed to a
/// child process); false on text it cannot read.
bool InjectFileFaultFromText(const std::string& text);

/// The text InjectFileFaultFromText reads.
std::string FileFaultText(FileStep step, int occurrence, FileFault fault);
