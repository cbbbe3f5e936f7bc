// Zel: with arguments a windowless batch run, without arguments the desktop
// application.
#include <cstdio>

#include "app/ui/Application.h"

int main(int argc, char **argv)
{
    if (argc > 1) {
        std::fprintf(stderr, "zel: batch vectorization is not available in this build yet.\n");
        return 2;
    }
    return RunApplication(argc, argv);
}
