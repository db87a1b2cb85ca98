// The editor's list on an archive of 20,000 samples: Open (load and rebuild),
// Up, Remove and the offset refresh, each with the model's own work as the
// reference, and the undo of Remove with Remove as its reference; and Open of
// 1,000,000 small samples against the model's load of them. Runs offscreen
// with SDL's dummy audio unless told otherwise.
#include "sample_table_model.h"
#include "sbf_manager_dialog.h"

#include "byte_order.h"
#include "sample_header.h"
#include "sbf_archive.h"
#include "sbffile.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>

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

// Every file dialog chooses the big archive; nothing else is ever asked.
class OpenTheFixture : public SBFManager::Prompts {
public:
    explicit OpenTheFixture(std::uint32_t count) : count_(count) {}
    std::optional<QStringList> chooseFiles(QFileDialog&) override { return QStringList{fixture(count_).path()}; }
    bool askYesNo(const QString&) override { return false; }
    QMessageBox::StandardButton askSaveChanges(const QString&) override { return QMessageBox::Discard; }
    void showError(const QString&) override {}
    void showInformation(const QString&) override {}
    bool chooseConversion(SBFManager::AudioImportDialog&) override { return false; }
    bool chooseRate(SBFManager::SetRateDialog&) override { return false; }
    std::optional<int> chooseAnswer(const QString&, const QStringList&) override { return std::nullopt; }
    bool chooseConflictSides(SBFManager::PatchConflictsDialog&) override { return false; }
    std::optional<int> askNumber(const QString&, const QString&, int, int, int) override { return std::nullopt; }
    std::unique_ptr<SBFManager::Progress> startProgress(const QString&, const QString&, int, int) override
    {
        return nullptr;
    }

private:
    std::uint32_t count_;
};

// A shown main window that opens the big archive through File, Open.
struct Window {
    explicit Window(std::uint32_t count = kSamples) : dialog(std::make_unique<OpenTheFixture>(count))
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
    window.open();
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
    window.open();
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
    window.open();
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
    window.open();
    for (auto _ : state) {
        window.dialog.findChild<SBFManager::SampleTableModel*>()->refreshCells();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_RefreshOffsets)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Offscreen and silent unless the caller chose otherwise.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
