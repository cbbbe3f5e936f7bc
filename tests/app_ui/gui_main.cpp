// The tests of the shell run on a screen of a common desktop size, or of
// the size ZEL_TEST_SCREEN names ("1024x768"): a test that checks how
// windows fit on a small screen runs this program again with it.
#include <cstdio>
#include <cstdlib>

#include "support/GuiTestMain.h"

int main(int argc, char **argv)
{
    int width = 1600, height = 1000;
    if (const char *screen = std::getenv("ZEL_TEST_SCREEN")) {
        int w = 0, h = 0;
        if (std::sscanf(screen, "%dx%d", &w, &h) == 2 && w >= 320 && h >= 240 && w <= 10000 && h <= 10000) {
            width = w;
            height = h;
        }
    }
    return RunGuiTests(argc, argv, width, height);
}
