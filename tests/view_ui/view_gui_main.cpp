// The view's tests run on a screen of a common desktop size.
#include "support/GuiTestMain.h"

int main(int argc, char **argv)
{
    return RunGuiTests(argc, argv, 1280, 900);
}
