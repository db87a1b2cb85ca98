#pragma once

namespace SBFManager {

// Runs the editor: shows the main window modally and returns its exit
// status once it closes. The first argument left after Qt's own, if any, is
// an archive to open, or --recover [N]: the recovery copies listed, and the
// newest (or the Nth) opened.
int winMain(int& argc, char** argv);

} // namespace SBFManager
