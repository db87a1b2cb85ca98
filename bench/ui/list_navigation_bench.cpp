// The sample list of 1,000,000 samples filtered and sorted in the editor's
// window: from setting the filter text or the sort order to the list's model
// being done, each against the same keys scanned or sorted in the model with
// plain loops and std::stable_sort. Runs offscreen with SDL's dummy audio
// unless told otherwise.
#include "editor_bench_main.h"
#include "bench_prompts.h"
#include "sample_filter_proxy.h"
#include "sbf_manager_dialog.h"

#include "sample_header.h"
#include "sample_row.h"
#include "sbf_archive.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

namespace {

constexpr std::uint32_t kSamples = 1000000;
constexpr int kNumberColumn = 0;
constexpr int kSizeColumn = 3;
constexpr int kLengthColumn = 4;

// Small samples, so that the file stays near 100 MB, whose sizes and rates
// vary, so that lengths differ from row to row.
std::vector<std::uint8_t> manySamples()
{
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t i = 0; i < kSamples; ++i) {
        const std::uint32_t size = 2 + 2 * ((i * 7919u) % 16);
        const std::uint32_t byteRate = 2 * (1 + (i * 104729u) % 997);
        std::vector<std::uint8_t> block(sbf::blockLength(size).value(), 0);
        sbf::SampleHeader header;
        header.format = {sbf::kFormatTagPcm, 1, byteRate / 2, byteRate, 2, 16};
        header.chunkCode = sbf::kCodeData;
        header.chunkLength = header.size = size;
        header.writeTo(std::span<std::uint8_t, sbf::kSampleHeaderSize>(block.data(), sbf::kSampleHeaderSize));
        bytes.insert(bytes.end(), block.begin(), block.end());
    }
    return bytes;
}

const QString& archivePath()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString file = folder.filePath(QStringLiteral("many.sbf"));
        const auto bytes = manySamples();
        std::ofstream(file.toStdString(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return file;
    }();
    return path;
}

const sbf::SbfArchive& loadedArchive()
{
    static sbf::SbfArchive archive;
    if (archive.getSampleCount() == 0)
        archive.loadFile(archivePath().toStdString());
    return archive;
}

// The shown main window with the archive open, kept for the whole run.
struct Window {
    Window() : dialog(std::make_unique<sbfbench::ChooseArchive>([] { return archivePath(); }))
    {
        list = dialog.findChild<QTreeView*>(QStringLiteral("listViewSampleList"));
        rows = dialog.findChild<SBFManager::SampleFilterProxy*>();
        filter = dialog.findChild<QLineEdit*>(QStringLiteral("filterBox"));
        dialog.show();
        dialog.findChild<QAction*>(QStringLiteral("openToolStripMenuItem"))->trigger();
        QApplication::processEvents();
    }
    // Back to all rows in file order, the view laid out again.
    void reset()
    {
        filter->clear();
        list->header()->setSortIndicator(-1, Qt::AscendingOrder);
        rows->rowCount();
        QApplication::processEvents();
    }

    SBFManager::SBFManagerDialog dialog;
    QTreeView* list = nullptr;
    SBFManager::SampleFilterProxy* rows = nullptr;
    QLineEdit* filter = nullptr;
};

// Made on first use and gone before the application is.
std::unique_ptr<Window> shownWindow;

Window& window()
{
    if (!shownWindow)
        shownWindow = std::make_unique<Window>();
    return *shownWindow;
}

// --- sorting: a click on a column's header ---

void BM_Sort(benchmark::State& state)
{
    Window& shown = window();
    const int column = static_cast<int>(state.range(0));
    const auto order = state.range(1) != 0 ? Qt::DescendingOrder : Qt::AscendingOrder;
    for (auto _ : state) {
        state.PauseTiming();
        shown.reset();
        state.ResumeTiming();
        shown.list->header()->setSortIndicator(column, order);
        benchmark::DoNotOptimize(shown.rows->rowCount());
    }
    state.counters["rows"] = shown.rows->rowCount();
}
BENCHMARK(BM_Sort)
    ->Args({kSizeColumn, 0})
    ->Args({kLengthColumn, 0})
    ->Args({kNumberColumn, 1})
    ->Unit(benchmark::kMillisecond);

// The reference: the same keys read from the model and sorted stably.
void BM_ModelSort(benchmark::State& state)
{
    const sbf::SbfArchive& archive = loadedArchive();
    const int column = static_cast<int>(state.range(0));
    const bool descending = state.range(1) != 0;
    std::vector<std::uint32_t> order(archive.getSampleCount());
    std::vector<double> keys(order.size());
    for (auto _ : state) {
        for (std::uint32_t i = 0; i < keys.size(); ++i) {
            keys[i] = column == kSizeColumn     ? archive.getSampleSize(i)
                      : column == kLengthColumn ? archive.getSampleLength(i)
                                                : static_cast<double>(i);
        }
        std::iota(order.begin(), order.end(), 0u);
        std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            return descending ? keys[b] < keys[a] : keys[a] < keys[b];
        });
        benchmark::DoNotOptimize(order.data());
    }
    state.counters["rows"] = static_cast<double>(order.size());
}
BENCHMARK(BM_ModelSort)
    ->Args({kSizeColumn, 0})
    ->Args({kLengthColumn, 0})
    ->Args({kNumberColumn, 1})
    ->Unit(benchmark::kMillisecond);

// --- filtering: text typed in the filter box ---

const char* const kFilters[] = {"250000-750000", "Sample 12345", "0.5 secs"};

const char* filterOf(const benchmark::State& state)
{
    return kFilters[static_cast<std::size_t>(state.range(0))];
}

void BM_Filter(benchmark::State& state)
{
    Window& shown = window();
    const QString typed = QString::fromLatin1(filterOf(state));
    state.SetLabel(filterOf(state));
    for (auto _ : state) {
        state.PauseTiming();
        shown.reset();
        state.ResumeTiming();
        shown.filter->setText(typed);
        benchmark::DoNotOptimize(shown.rows->rowCount());
    }
    state.counters["rows"] = shown.rows->rowCount();
}
BENCHMARK(BM_Filter)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The reference: one linear scan of the model, over the sample numbers for
// the range and over the rows' texts (as sbftool prints them) for a text.
void BM_ModelScan(benchmark::State& state)
{
    const sbf::SbfArchive& archive = loadedArchive();
    state.SetLabel(filterOf(state));
    const std::uint32_t count = archive.getSampleCount();
    std::size_t kept = 0;
    for (auto _ : state) {
        kept = 0;
        if (state.range(0) == 0) {
            for (std::uint32_t i = 0; i < count; ++i)
                if (i >= 250000 && i <= 750000)
                    ++kept;
        } else {
            const std::string wanted = filterOf(state);
            for (std::uint32_t i = 0; i < count; ++i) {
                const auto texts = sbf::sampleRowTexts(archive, i);
                if (std::any_of(texts.begin(), texts.end(),
                                [&](const std::string& text) { return text.find(wanted) != std::string::npos; }))
                    ++kept;
            }
        }
        benchmark::DoNotOptimize(kept);
    }
    state.counters["rows"] = static_cast<double>(kept);
}
BENCHMARK(BM_ModelScan)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return sbfbench::runEditorBenchmarks(argc, argv, [] { shownWindow.reset(); });
}
