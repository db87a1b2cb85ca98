// The editor opening the tools' large archive (20,000 samples, 511 MiB) to
// the titled window, against the same start-up opening a 3-sample archive
// cut from its front: a new window each time, shown, File, Open, and the
// events that follow until the title names the file. The counter
// "resident MiB" is how much the process's resident memory grew from before
// the window was made to the titled window. Goals: at most 1.3 times the
// reference's time and 64 MiB more resident. Runs offscreen with SDL's dummy
// audio unless told otherwise.
#include "bench_prompts.h"
#include "sbf_manager_dialog.h"

#include "big_archive.h"
#include "sbf_archive.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>

#include <cstdlib>
#include <functional>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string archiveFolder;

const std::string& bigPath()
{
    static const std::string path = [] {
        archiveFolder = sbfbench::makeScratchFolder("open-bench");
        const std::string file = archiveFolder + "/big.sbf";
        sbfbench::writeBigArchive(file);
        return file;
    }();
    return path;
}

// The big archive's first three blocks, byte for byte.
const std::string& smallPath()
{
    static const std::string path = [] {
        sbf::SbfArchive archive;
        archive.loadFile(bigPath(), sbf::LoadScope::headersOnly());
        std::vector<char> front(archive.getSampleOffset(3));
        std::ifstream(bigPath(), std::ios::binary).read(front.data(), static_cast<std::streamsize>(front.size()));
        const std::string file = archiveFolder + "/small.sbf";
        std::ofstream(file, std::ios::binary).write(front.data(), static_cast<std::streamsize>(front.size()));
        return file;
    }();
    return path;
}

double residentMiB()
{
    long pages = 0;
    long resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A new window opening path, until its title names the file; titled is
// called then, before the window goes.
void openToTitle(const QString& path, const QString& name, const std::function<void()>& titled = {})
{
    SBFManager::SBFManagerDialog dialog(std::make_unique<sbfbench::ChooseArchive>([path] { return path; }));
    dialog.show();
    dialog.findChild<QAction*>(QStringLiteral("openToolStripMenuItem"))->trigger();
    while (!dialog.windowTitle().contains(name))
        QApplication::processEvents();
    // The relayout and repaint the title comes with.
    QApplication::processEvents();
    if (titled)
        titled();
}

// state.range(0): the samples in the archive opened, 3 (the reference) or 20,000.
void BM_OpenToTitle(benchmark::State& state)
{
    const QString path = QString::fromStdString(state.range(0) == 3 ? smallPath() : bigPath());
    const QString name = QString::fromStdString(state.range(0) == 3 ? "small.sbf" : "big.sbf");
    double grown = 0;
    for (auto _ : state) {
        const double before = residentMiB();
        openToTitle(path, name, [&] {
            grown += residentMiB() - before;
            state.PauseTiming();
        });
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["resident MiB"] = benchmark::Counter(grown, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OpenToTitle)->Arg(3)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Offscreen and silent unless the caller chose otherwise.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // No recovery copy of the user's own is touched.
    const std::string state = sbfbench::makeScratchFolder("open-bench-state");
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    QApplication app(argc, argv);
    // Both archives are made, and what the first window of a process loads
    // once (fonts, plugins) is loaded, before any timing.
    openToTitle(QString::fromStdString(smallPath()), QStringLiteral("small.sbf"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sbfbench::removeFolder(state);
    if (!archiveFolder.empty())
        sbfbench::removeFolder(archiveFolder);
    return 0;
}
