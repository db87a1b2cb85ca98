/*
 * Hands the arguments to winMain and returns its exit code.
 */
#include "win_main.h"

int main(int argc, char** argv)
{
    return SBFManager::winMain(argc, argv);
}
