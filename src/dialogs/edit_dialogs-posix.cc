// Linux hosts of this interface have no dialog toolkit to lend: the edit
// call answers as for a dialog that could not be opened, and changes are
// made with the quillet command instead.
#include "dialogs/edit_value.h"

long long RunRenameAuthorDialog(void*, RenameAuthorRequest*) { return -1; }

long long RunProtectionDialog(void*, ProtectionRequest*) { return -1; }
