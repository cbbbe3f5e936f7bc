// Zel: with arguments a windowless batch vectorizer, without arguments the
// desktop application. Neither runs yet in this build; the program says so.
#include <cstdio>

#include "pixkit.h"

int main(int argc, char **argv)
{
    (void)argv;
    std::printf("Zel - scanned maps and drawings to vector data.\n"
                "This build provides the image library (Pixkit) and the image record;\n"
                "batch vectorization (zel -i image -o lines.gen -c) and the desktop\n"
                "application are not available yet.\n");
    return argc > 1 ? 2 : 0;
}
