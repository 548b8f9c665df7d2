// Entry of Quorrals. The command line and the show command are not used: every run starts from
// the same defaults and shows its window normally.
#include <windows.h>

#include "explorer/explorer_shell.h"


int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) { return quorrals::RunExplorer(instance); }
