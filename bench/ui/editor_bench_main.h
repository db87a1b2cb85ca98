#pragma once
// The main() every editor benchmark shares: offscreen and silent unless the
// caller chose otherwise, and the window's remembered choices and recovery
// copies kept in a scratch folder, never in the user's own.
#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace sbfbench {

// done runs after the benchmarks, while the application still exists.
inline int runEditorBenchmarks(int argc, char** argv, const std::function<void()>& done = {})
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string home = (std::filesystem::temp_directory_path() / "sbf-editor-bench-XXXXXX").string();
    if (mkdtemp(home.data()) == nullptr)
        return 1;
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
    int status = 0;
    {
        QApplication app(argc, argv);
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
            status = 1;
        } else {
            benchmark::RunSpecifiedBenchmarks();
            if (done)
                done();
            benchmark::Shutdown();
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return status;
}

} // namespace sbfbench
