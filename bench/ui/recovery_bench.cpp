// How long the window is held up per edit while its recovery copy is kept,
// on an archive of 20,000 samples and 511 MiB: a click of Down on the middle
// row and the events that follow, the copy's snapshot among them (its write
// runs on its own thread). The reference is the same click with the copy
// kept only after an hour, which never comes within a run. Goal: under one
// frame, 16 ms. Runs offscreen with SDL's dummy audio unless told otherwise.
#include "editor_bench_main.h"
#include "bench_prompts.h"
#include "bench_settle.h"
#include "recovery_keeper.h"
#include "sbf_manager_dialog.h"

#include "big_archive.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTreeView>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;

// The archive's folder, made with the first benchmark that runs.
std::string archiveFolder;

const std::string& archivePath()
{
    static const std::string path = [] {
        archiveFolder = sbfbench::makeScratchFolder("recovery-bench");
        const std::string file = archiveFolder + "/big.sbf";
        sbfbench::writeBigArchive(file);
        return file;
    }();
    return path;
}

// state.range(0): 1 keeps the copy after every edit, 0 only after an hour.
void BM_DownWithRecovery(benchmark::State& state)
{
    SBFManager::SBFManagerDialog dialog(
        std::make_unique<sbfbench::ChooseArchive>([] { return QString::fromStdString(archivePath()); }));
    auto& keeper = dialog.recovery();
    if (state.range(0) != 0)
        keeper.setDelays(0ms, 0ms);
    else
        keeper.setDelays(1h, 1h);
    dialog.show();
    archivePath();
    dialog.findChild<QAction*>(QStringLiteral("openToolStripMenuItem"))->trigger();
    QApplication::processEvents();
    sbfbench::waitForMeasures(dialog);
    auto* list = dialog.findChild<QTreeView*>(QStringLiteral("listViewSampleList"));
    auto* down = dialog.findChild<QPushButton*>(QStringLiteral("buttonDOWN"));
    const int middle = list->model()->rowCount() / 2;
    for (auto _ : state) {
        state.PauseTiming();
        list->setCurrentIndex(list->model()->index(middle, 0));
        state.ResumeTiming();
        down->click();
        // The edit's repaint, then the copy's timer.
        QApplication::processEvents();
        QApplication::processEvents();
    }
    // Past the loop, untimed: the copy under way is waited for.
    if (!keeper.finish(10min))
        state.SkipWithError("the recovery copy was not written");
    state.counters["copy written"] = keeper.copyFolder().isEmpty() ? 0 : 1;
}
BENCHMARK(BM_DownWithRecovery)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char** argv)
{
    return sbfbench::runEditorBenchmarks(argc, argv, [] {
        if (!archiveFolder.empty())
            sbfbench::removeFolder(archiveFolder);
    });
}
