// The editor's list on an archive of 20,000 samples: Open (load and rebuild),
// Up, Remove and the offset refresh, each with the model's own work as the
// reference, and the undo of Remove with Remove as its reference; Remove and
// Move Down of 1,000 selected rows (spread over the list, or one block)
// against the model's one-pass rebuild in that order; and Open of 1,000,000
// small samples against the model's load of them. Runs offscreen
// with SDL's dummy audio unless told otherwise.
#include "editor_bench_main.h"
#include "bench_prompts.h"
#include "bench_settle.h"
#include "sample_table_model.h"
#include "sbf_manager_dialog.h"

#include "byte_order.h"
#include "sample_header.h"
#include "sbf_archive.h"
#include "sbffile.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <vector>

namespace {

constexpr std::uint32_t kSamples = 20000;
constexpr std::uint32_t kManySamples = 1000000;

// Samples of 64 to 1087 bytes, so that blocks and offsets vary; with many
// samples, 32-byte ones, so that the file stays small.
std::vector<std::uint8_t> bigArchive(std::uint32_t count)
{
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t size = count > kSamples ? 32 : 64 + (i * 37) % 1024;
        std::vector<std::uint8_t> block(sbf::blockLength(size).value(), 0);
        sbf::SampleHeader header;
        header.format = {sbf::kFormatTagPcm, 1, 22050, 44100, 2, 16};
        header.chunkCode = sbf::kCodeData;
        header.chunkLength = header.size = size;
        header.writeTo(std::span<std::uint8_t, sbf::kSampleHeaderSize>(block.data(), sbf::kSampleHeaderSize));
        bytes.insert(bytes.end(), block.begin(), block.end());
    }
    return bytes;
}

class Fixture {
public:
    explicit Fixture(std::uint32_t count)
    {
        path_ = folder_.filePath(QStringLiteral("big.sbf"));
        const auto bytes = bigArchive(count);
        std::ofstream(path_.toStdString(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const QString& path() const { return path_; }

private:
    QTemporaryDir folder_;
    QString path_;
};

Fixture& fixture(std::uint32_t count = kSamples)
{
    if (count == kSamples) {
        static Fixture usual(kSamples);
        return usual;
    }
    static Fixture many(kManySamples);
    return many;
}

// A shown main window that opens the big archive through File, Open.
struct Window {
    explicit Window(std::uint32_t count = kSamples)
        : dialog(std::make_unique<sbfbench::ChooseArchive>([count] { return fixture(count).path(); }))
    {
        list = dialog.findChild<QTreeView*>(QStringLiteral("listViewSampleList"));
        dialog.show();
        QApplication::processEvents();
    }
    void open()
    {
        action("openToolStripMenuItem")->trigger();
        // Include the relayout and repaint that follow in the event loop.
        QApplication::processEvents();
    }
    // Opened, with the level columns' background measures done: an edit
    // then costs what it costs, not what the measuring beside it costs.
    void openAndSettle()
    {
        open();
        sbfbench::waitForMeasures(dialog);
    }
    void focus(int row) { list->setCurrentIndex(list->model()->index(row, 0)); }
    int rows() const { return list->model()->rowCount(); }
    QPushButton* button(const char* name) { return dialog.findChild<QPushButton*>(QLatin1String(name)); }
    QAction* action(const char* name) { return dialog.findChild<QAction*>(QLatin1String(name)); }

    SBFManager::SBFManagerDialog dialog;
    QTreeView* list = nullptr;
};

void BM_ModelLoad(benchmark::State& state)
{
    sbf::SbfArchive archive;
    const std::string path = fixture(static_cast<std::uint32_t>(state.range(0))).path().toStdString();
    for (auto _ : state) {
        benchmark::DoNotOptimize(archive.loadFile(path));
    }
    state.counters["samples"] = archive.getSampleCount();
}
BENCHMARK(BM_ModelLoad)->Arg(kSamples)->Arg(kManySamples)->Unit(benchmark::kMillisecond);

void BM_Open(benchmark::State& state)
{
    Window window(static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state)
        window.open();
    state.counters["rows"] = window.rows();
}
BENCHMARK(BM_Open)->Arg(kSamples)->Arg(kManySamples)->Unit(benchmark::kMillisecond);

void BM_ModelMoveUp(benchmark::State& state)
{
    sbf::SbfArchive archive;
    archive.loadFile(fixture().path().toStdString());
    for (auto _ : state)
        archive.moveSampleUp(kSamples / 2);
}
BENCHMARK(BM_ModelMoveUp)->Unit(benchmark::kMicrosecond);

// One click of a move button with the middle row focused, as a user clicks it.
void clickOnMiddleRow(benchmark::State& state, const char* button)
{
    Window window;
    window.openAndSettle();
    for (auto _ : state) {
        state.PauseTiming();
        window.focus(kSamples / 2);
        state.ResumeTiming();
        window.button(button)->click();
        QApplication::processEvents();
    }
}

void BM_Up(benchmark::State& state)
{
    clickOnMiddleRow(state, "buttonUP");
}
BENCHMARK(BM_Up)->Unit(benchmark::kMicrosecond);

void BM_Down(benchmark::State& state)
{
    clickOnMiddleRow(state, "buttonDOWN");
}
BENCHMARK(BM_Down)->Unit(benchmark::kMicrosecond);

void BM_ModelRemove(benchmark::State& state)
{
    sbf::SbfArchive archive;
    archive.loadFile(fixture().path().toStdString());
    for (auto _ : state)
        archive.removeSample(archive.getSampleCount() / 2);
}
BENCHMARK(BM_ModelRemove)->Unit(benchmark::kMicrosecond)->Iterations(500);

void BM_Remove(benchmark::State& state)
{
    Window window;
    window.openAndSettle();
    for (auto _ : state) {
        state.PauseTiming();
        window.focus(window.rows() / 2);
        state.ResumeTiming();
        window.button("buttonRemove")->click();
        QApplication::processEvents();
    }
    state.counters["rows left"] = window.rows();
}
// Each removal shortens the list; a bounded run keeps it near 20,000 rows.
BENCHMARK(BM_Remove)->Unit(benchmark::kMicrosecond)->Iterations(500);

// Undo of that Remove, through the window's undo stack: the kept block goes
// back without a copy, so it should cost what the Remove did.
void BM_UndoRemove(benchmark::State& state)
{
    Window window;
    window.openAndSettle();
    for (auto _ : state) {
        state.PauseTiming();
        window.focus(window.rows() / 2);
        window.button("buttonRemove")->click();
        QApplication::processEvents();
        state.ResumeTiming();
        window.action("undoToolStripMenuItem")->trigger();
        QApplication::processEvents();
    }
    state.counters["rows"] = window.rows();
}
BENCHMARK(BM_UndoRemove)->Unit(benchmark::kMicrosecond)->Iterations(500);

void BM_RefreshOffsets(benchmark::State& state)
{
    Window window;
    window.openAndSettle();
    for (auto _ : state) {
        window.dialog.findChild<SBFManager::SampleTableModel*>()->refreshCells();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_RefreshOffsets)->Unit(benchmark::kMicrosecond);

// 1,000 rows of the 20,000: state.range(0) apart from each other (1: one
// block), starting in the list's middle or as far up as they must.
std::vector<std::uint32_t> manyRows(std::int64_t spacing)
{
    constexpr std::uint32_t kMany = 1000;
    const auto step = static_cast<std::uint32_t>(spacing);
    // The last row picked keeps one below it, so that Down can move them all.
    const std::uint32_t first = std::min(kSamples / 2, kSamples - 2 - step * (kMany - 1));
    std::vector<std::uint32_t> rows;
    for (std::uint32_t k = 0; k < kMany; ++k)
        rows.push_back(first + k * step);
    return rows;
}

// The model's own way to remove or reorder many samples: one pass in the
// new order (rows to go left out, or each picked row one place down).
std::vector<sbf::SbfArchive::RebuildItem> orderWithout(const std::vector<std::uint32_t>& rows, std::uint32_t count)
{
    std::vector<sbf::SbfArchive::RebuildItem> order;
    std::size_t next = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (next < rows.size() && rows[next] == i)
            ++next;
        else
            order.push_back({i, {}});
    }
    return order;
}

std::vector<sbf::SbfArchive::RebuildItem> orderMovedDown(const std::vector<std::uint32_t>& rows, std::uint32_t count)
{
    std::vector<std::uint32_t> indexes(count);
    for (std::uint32_t i = 0; i < count; ++i)
        indexes[i] = i;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        std::swap(indexes[*row], indexes[*row + 1]);
    std::vector<sbf::SbfArchive::RebuildItem> order;
    for (const std::uint32_t index : indexes)
        order.push_back({index, {}});
    return order;
}

void BM_ModelRemoveMany(benchmark::State& state)
{
    const auto rows = manyRows(state.range(0));
    const auto order = orderWithout(rows, kSamples);
    sbf::SbfArchive archive;
    for (auto _ : state) {
        state.PauseTiming();
        archive.loadFile(fixture().path().toStdString());
        state.ResumeTiming();
        benchmark::DoNotOptimize(archive.rebuildSamples(order));
    }
    state.counters["rows left"] = archive.getSampleCount();
}
BENCHMARK(BM_ModelRemoveMany)->Arg(20)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ModelMoveDownMany(benchmark::State& state)
{
    const auto order = orderMovedDown(manyRows(state.range(0)), kSamples);
    sbf::SbfArchive archive;
    archive.loadFile(fixture().path().toStdString());
    for (auto _ : state)
        benchmark::DoNotOptimize(archive.rebuildSamples(order));
}
BENCHMARK(BM_ModelMoveDownMany)->Arg(20)->Arg(1)->Unit(benchmark::kMicrosecond);

// A click of a button with the rows selected, and the events that follow;
// undo, untimed, puts the list back for the next round.
void clickOnManyRows(benchmark::State& state, const char* button)
{
    Window window;
    window.openAndSettle();
    const auto rows = manyRows(state.range(0));
    int rowsAfter = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Made afresh each round: its indexes follow the rows a step removes.
        QItemSelection selection;
        for (const std::uint32_t row : rows) {
            const int at = static_cast<int>(row);
            selection.select(window.list->model()->index(at, 0), window.list->model()->index(at, 0));
        }
        window.list->selectionModel()->setCurrentIndex(window.list->model()->index(static_cast<int>(rows.front()), 0),
                                                       QItemSelectionModel::NoUpdate);
        window.list->selectionModel()->select(selection,
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QApplication::processEvents();
        state.ResumeTiming();
        window.button(button)->click();
        QApplication::processEvents();
        state.PauseTiming();
        rowsAfter = window.rows();
        window.action("undoToolStripMenuItem")->trigger();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows after the step"] = rowsAfter;
    state.counters["rows after its undo"] = window.rows();
}

void BM_RemoveMany(benchmark::State& state)
{
    clickOnManyRows(state, "buttonRemove");
}
BENCHMARK(BM_RemoveMany)->Arg(20)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_MoveDownMany(benchmark::State& state)
{
    clickOnManyRows(state, "buttonDOWN");
}
BENCHMARK(BM_MoveDownMany)->Arg(20)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return sbfbench::runEditorBenchmarks(argc, argv);
}
