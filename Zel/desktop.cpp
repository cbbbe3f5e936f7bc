// The desktop application's entry point, in a library of its own that the
// program loads only when it starts without arguments.
#include "app/ui/Application.h"
#include "DesktopDialogs.h"

extern "C" __attribute__((visibility("default"))) int ZelRunDesktop(int argc, char **argv)
{
    InstallDesktopDialogs();
    return RunApplication(argc, argv);
}
