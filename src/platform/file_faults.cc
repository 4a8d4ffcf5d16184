/*
 * In shipped builds, every file step is told to proceed.
 */
#include "platform/file_faults.h"

bool FileStepFails(FileStep) { return false; }
