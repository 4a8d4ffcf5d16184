/*
 * Defines the shared --follow-links help and the helper that adds the edit commands' batch flags.
 */
#include "quillet/command_table.h"

const char kFollowLinksHelp[] =
    "With -r, follow symbolic links met inside folders (loops are detected); without it they are listed as skipped";

// The flags write straight into target's fields as the command line is parsed.
void AddBatchOptions(CLI::App* command, BatchTarget* target) {
  command->add_flag("-r,--recursive", target->recursive,
                    "Walk folders for their Word documents and templates (.docx, .docm, .dotx, .dotm)");
  command->add_flag("--follow-links", target->followLinks, kFollowLinksHelp);
  command->add_flag("--dry-run", target->dryRun,
                    "Say what would change without writing anything (each change is tried on a private copy)");
}
