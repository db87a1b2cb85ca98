// The loudness column filled in for an archive of 20,000 samples and
// 511 MiB while the window keeps answering: the gaps between the GUI
// thread's turns of its event loop (a zero timer and a one-row scroll each
// turn, so that the list repaints and asks for the rows it shows), worst and
// median, against the same gaps with the peak and loudness columns hidden
// (nothing measured); and the time to fill the column against the same
// loudness values computed in a plain loop. Runs offscreen with SDL's dummy
// audio unless told otherwise.
#include "editor_bench_main.h"
#include "sample_measures.h"
#include "sbf_manager_dialog.h"

#include "bench_prompts.h"
#include "big_archive.h"

#include "sample_levels.h"
#include "sbf_archive.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// The archive's folder, made with the first benchmark that runs.
std::string archiveFolder;

const std::string& archivePath()
{
    static const std::string path = [] {
        archiveFolder = sbfbench::makeScratchFolder("properties-bench");
        const std::string file = archiveFolder + "/big.sbf";
        sbfbench::writeBigArchive(file);
        return file;
    }();
    return path;
}

// How long the filled run took, for the hidden run to watch as long.
double lastFillSeconds = 0.0;

// Opens the archive with the level columns shown or hidden, then turns the
// event loop until the measures are done (or, with nothing to measure, for
// as long as the last fill took), recording each gap between turns.
void watchTheList(benchmark::State& state, bool shown)
{
    // Runs once (Iterations(1)): the window is made before the timed part
    // and goes after it.
    SBFManager::SBFManagerDialog dialog(
        std::make_unique<sbfbench::ChooseArchive>([] { return QString::fromStdString(archivePath()); }));
    dialog.resize(1000, 700);
    dialog.show();
    archivePath();
    for (const char* column : {"showColumn7", "showColumn8"})
        dialog.findChild<QAction*>(QLatin1String(column))->setChecked(shown);
    auto* measures = dialog.findChild<SBFManager::SampleMeasures*>();
    auto* list = dialog.findChild<QTreeView*>(QStringLiteral("listViewSampleList"));
    QApplication::processEvents();
    std::vector<double> gaps;
    double seconds = 0.0;
    for (auto _ : state) {
        QElapsedTimer total;
        total.start();
        dialog.findChild<QAction*>(QStringLiteral("openToolStripMenuItem"))->trigger();
        QElapsedTimer sinceTurn;
        sinceTurn.start();
        QEventLoop loop;
        QTimer turn;
        QObject::connect(&turn, &QTimer::timeout, &loop, [&] {
            gaps.push_back(static_cast<double>(sinceTurn.nsecsElapsed()) / 1e6);
            sinceTurn.restart();
            QScrollBar* bar = list->verticalScrollBar();
            bar->setValue(bar->value() + 1);
            const bool done = shown ? !measures->busy()
                                    : static_cast<double>(total.nsecsElapsed()) / 1e9 >= std::max(1.0, lastFillSeconds);
            if (done)
                loop.quit();
        });
        turn.start(0);
        loop.exec();
        seconds = static_cast<double>(total.nsecsElapsed()) / 1e9;
    }
    if (shown)
        lastFillSeconds = seconds;
    std::sort(gaps.begin(), gaps.end());
    state.counters["worst_gap_ms"] = gaps.empty() ? 0.0 : gaps.back();
    state.counters["median_gap_ms"] = gaps.empty() ? 0.0 : gaps[gaps.size() / 2];
    state.counters["turns"] = static_cast<double>(gaps.size());
    state.counters["seconds"] = seconds;
}

void BM_LoudnessColumnFill(benchmark::State& state)
{
    watchTheList(state, true);
}
BENCHMARK(BM_LoudnessColumnFill)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Reference: the same window and archive with nothing to measure.
void BM_LevelColumnsHidden(benchmark::State& state)
{
    watchTheList(state, false);
}
BENCHMARK(BM_LevelColumnsHidden)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Reference for the fill's time: the model's load and the same peak and
// loudness values one sample after another on one thread.
void BM_LevelsPlainLoop(benchmark::State& state)
{
    for (auto _ : state) {
        sbf::SbfArchive archive;
        archive.loadFile(archivePath());
        std::size_t measured = 0;
        for (std::uint32_t i = 0; i < archive.getSampleCount(); ++i) {
            const auto levels = sbf::convert::sampleLevels(*archive.sample(i), true, true);
            measured += levels.loudness.has_value();
        }
        benchmark::DoNotOptimize(measured);
        state.counters["samples"] = static_cast<double>(archive.getSampleCount());
    }
}
BENCHMARK(BM_LevelsPlainLoop)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return sbfbench::runEditorBenchmarks(argc, argv, [] {
        if (!archiveFolder.empty())
            sbfbench::removeFolder(archiveFolder);
    });
}
