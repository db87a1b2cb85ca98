#pragma once

namespace SBFManager {

// Runs the editor: shows the main window modally and returns once it closes.
// The first argument left after Qt's own, if any, is an archive to open.
void winMain(int& argc, char** argv);

} // namespace SBFManager
