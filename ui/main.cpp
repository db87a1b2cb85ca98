#include "win_main.h"

int main(int argc, char** argv)
{
    SBFManager::winMain(argc, argv);
    return 0;
}
