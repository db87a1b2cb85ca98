#pragma once

namespace SBFManager {

// Runs the editor: shows the main window modally and returns once it closes.
// Command-line arguments are left to Qt and otherwise ignored.
void winMain(int& argc, char** argv);

} // namespace SBFManager
