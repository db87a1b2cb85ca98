// The waveform pane on a ten-minute sample (44.1 kHz, 16-bit mono): a view
// change and repaint at full zoom-out and at high zoom, against reading the
// peaks of the same visible columns straight from the audio, the work the
// pane would do without its peak cache. Also the cache's one-off build
// against one full read of the sample. Runs offscreen.
#include "editor_bench_main.h"
#include "waveform_peaks.h"
#include "waveform_view.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::uint32_t kRate = 44100;
constexpr std::uint64_t kFrames = std::uint64_t{kRate} * 600;
constexpr int kColumns = 1200;
// High zoom: four frames a column.
constexpr double kHighZoom = 4.0;

const sbf::PcmFormat& format()
{
    static const sbf::PcmFormat pcm{sbf::kFormatTagPcm, 1, kRate, kRate * 2, 2, 16};
    return pcm;
}

const std::vector<std::uint8_t>& tenMinutes()
{
    static const std::vector<std::uint8_t> audio = [] {
        std::vector<std::uint8_t> bytes(kFrames * 2);
        for (std::uint64_t i = 0; i < kFrames; ++i) {
            const auto value = static_cast<std::int16_t>(16000 * std::sin(static_cast<double>(i) * 0.0627));
            bytes[2 * i] = static_cast<std::uint8_t>(value & 0xFF);
            bytes[2 * i + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
        }
        return bytes;
    }();
    return audio;
}

// A shown pane whose wave area is kColumns wide, holding the sample.
class Pane {
public:
    Pane()
    {
        view_.resize(kColumns + 40, 200);
        view_.show();
        view_.resize(view_.width() - view_.waveArea().width() + kColumns, 200);
        view_.setAudio(tenMinutes(), format());
        image_ = QImage(view_.size(), QImage::Format_ARGB32_Premultiplied);
    }
    SBFManager::WaveformView& view() { return view_; }
    void paint() { view_.render(&image_); }

private:
    SBFManager::WaveformView view_;
    QImage image_;
};

SBFManager::ColumnBounds visibleBounds(double start, double framesPerColumn)
{
    SBFManager::ColumnBounds bounds;
    for (int column = 0; column <= kColumns; ++column)
        bounds.push_back(std::min(kFrames, static_cast<std::uint64_t>(start + column * framesPerColumn)));
    return bounds;
}

// Fit: the whole sample's columns worked out again and drawn.
void BM_PaneRepaintWhole(benchmark::State& state)
{
    Pane pane;
    for (auto _ : state) {
        pane.view().showWholeSample();
        pane.paint();
    }
    state.SetLabel("view change + paint, 1200 columns over 10 min");
}
BENCHMARK(BM_PaneRepaintWhole)->Unit(benchmark::kMillisecond);

// Zoomed to four frames a column in the middle: a scroll step and a paint.
void BM_PaneRepaintZoomed(benchmark::State& state)
{
    Pane pane;
    SBFManager::WaveformView& view = pane.view();
    view.zoomAbout(kColumns / 2.0, view.framesPerPixel() / kHighZoom);
    QScrollBar* bar = view.scrollBar();
    const int middle = bar->value();
    bool ahead = false;
    for (auto _ : state) {
        bar->setValue(ahead ? middle + bar->singleStep() : middle);
        ahead = !ahead;
        pane.paint();
    }
    state.SetLabel("scroll + paint, 4 frames a column");
}
BENCHMARK(BM_PaneRepaintZoomed)->Unit(benchmark::kMillisecond);

// The reference: the same visible columns' peaks read from every frame.
void BM_VisibleColumnPeaks(benchmark::State& state)
{
    const bool zoomed = state.range(0) != 0;
    const double framesPerColumn = zoomed ? kHighZoom : static_cast<double>(kFrames) / kColumns;
    const double start = zoomed ? kFrames / 2.0 : 0.0;
    const SBFManager::ColumnBounds bounds = visibleBounds(start, framesPerColumn);
    for (auto _ : state)
        benchmark::DoNotOptimize(SBFManager::boundedPeaks(tenMinutes(), format(), bounds));
    state.SetLabel(zoomed ? "reference: read, 4 frames a column" : "reference: read, whole sample");
}
BENCHMARK(BM_VisibleColumnPeaks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Once per sample shown: the cache's build, against one read of every frame.
void BM_PeakCacheBuild(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(SBFManager::PeakCache(tenMinutes(), format()));
}
BENCHMARK(BM_PeakCacheBuild)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return sbfbench::runEditorBenchmarks(argc, argv);
}
