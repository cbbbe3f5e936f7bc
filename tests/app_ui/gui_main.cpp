// The tests of the shell run on a screen of a common desktop size.
#include "support/GuiTestMain.h"

int main(int argc, char **argv)
{
    return RunGuiTests(argc, argv, 1600, 1000);
}
