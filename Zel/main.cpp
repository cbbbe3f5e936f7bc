// Zel: with arguments a windowless batch run on the core alone (no display
// needed), without arguments the desktop application.
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/ui/Application.h"
#include "vectorize/ui/VectorDlg.h"

int main(int argc, char **argv)
{
    if (argc > 1)
        return RunCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    InstallVectorizeDialogs();
    return RunApplication(argc, argv);
}
