// How often and how fast `sbftool find` names the sample a clip was cut
// from, on a folder of real game sounds (make_fingerprint_corpus.sh) grown
// with made-up ones to the size asked:
//   fingerprint_bench CORPUS [--samples N] [--clips N] [--timed N]
// Clips of 2, 1 and 0.5 s under the conditions a game and a desktop put a
// sound through; clips of sounds not in the folder, which must match
// nothing; the time of one find process per clip against a process that
// does nothing (sbftool --version); building the index against reading and
// measuring every sample once (sbftool list --loudness over every archive).
// Figures go to standard output as a Markdown table.
#include "sample_audio.h"
#include "sbf_archive.h"

#include <fcntl.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <numbers>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// Passed to posix_spawn so that each child gets this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Sound = std::vector<float>;
// Every sound is held in memory at this rate: made-up sounds are generated at it, real ones are
// taken as decoded at it, and WAVs at any other rate are dropped. Clips go to another rate only
// when they are written.
constexpr int kRate = 22050;

// Stays at status -1 and zero seconds when the spawn fails; maxRssKiB is what /usr/bin/time
// printed with %M, and out is filled only when an output file other than /dev/null was given.
struct ProcessRun {
    int status = -1;
    double seconds = 0.0;
    long maxRssKiB = 0;
    std::string out;
};

// Peak memory comes from /usr/bin/time, a small parent of the command: a
// child spawned from this process would count, in its own peak, the sounds
// this one holds when it is spawned.
ProcessRun runProcess(const std::vector<std::string>& command, const std::string& outFile = "/dev/null")
{
    // One file per benchmark process, named once; /usr/bin/time writes the child's peak into it on
    // each run, and it is read back after the wait.
    static const std::string peakFile = fs::temp_directory_path() / ("fingerprint-bench-peak-" + std::to_string(::getpid()));
    std::vector<std::string> args = {"/usr/bin/time", "-f", "%M", "-o", peakFile};
    args.insert(args.end(), command.begin(), command.end());
    std::vector<char*> argv;
    // posix_spawn takes mutable char pointers, so a copy of the arguments is kept alive until the
    // spawn, with a null pointer to end argv.
    std::vector<std::string> copy = args;
    for (std::string& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output, which time hands on to the command, goes to outFile, created or
    // truncated with mode 0600; its standard error is dropped. Time's own figure goes to the -o
    // file instead.
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    ProcessRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        return run;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // An exit code as it stands, or 128 plus the signal number as shells report it: a child killed
    // by signal 9 gives 137.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (std::ifstream peak(peakFile); peak)
        peak >> run.maxRssKiB;
    // Reading back only applies to a real output file; findAll reuses one scratch file per batch,
    // which O_TRUNC empties before each run.
    if (outFile != "/dev/null") {
        std::ifstream in(outFile);
        std::stringstream text;
        text << in.rdbuf();
        run.out = text.str();
    }
    return run;
}

// Nearest-rank percentile on a sorted copy: the index is ceil(p·n) − 1, capped at the last value.
// With 200 times and p = 0.95 it is ceil(190) − 1 = 189, the 190th smallest; with 5 times and p =
// 0.5 it is ceil(2.5) − 1 = 2, the middle one.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size()))) - 1;
    return values[std::min(at, values.size() - 1)];
}

// Decodes whatever libsndfile can open into floats and averages the channels into one: a stereo
// frame of 0.5 and 0.1 becomes 0.3. The file's rate goes out through rate; an unopenable file
// gives nullopt.
std::optional<Sound> readWav(const std::string& path, int& rate)
{
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f)
        return std::nullopt;
    std::vector<float> inter(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(f, inter.data(), info.frames);
    sf_close(f);
    Sound mono(static_cast<std::size_t>(info.frames));
    for (std::size_t i = 0; i < mono.size(); ++i) {
        float sum = 0;
        for (int c = 0; c < info.channels; ++c)
            sum += inter[i * static_cast<std::size_t>(info.channels) + static_cast<std::size_t>(c)];
        mono[i] = sum / static_cast<float>(info.channels);
    }
    rate = info.samplerate;
    return mono;
}

// format is a libsndfile container and encoding. A non-negative compression switches the encoder
// to constant bitrate at that level; the default −1 leaves the encoder's own settings. It succeeds
// only if every frame was written and the close succeeded.
bool writeSound(const std::string& path, int format, int rate, int channels, const std::vector<float>& inter,
                double compression = -1.0)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f)
        return false;
    if (compression >= 0.0) {
        int mode = SF_BITRATE_MODE_CONSTANT;
        sf_command(f, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
        sf_command(f, SFC_SET_COMPRESSION_LEVEL, &compression, sizeof compression);
    }
    const sf_count_t frames = static_cast<sf_count_t>(inter.size()) / channels;
    const bool ok = sf_writef_float(f, inter.data(), frames) == frames;
    return sf_close(f) == 0 && ok;
}

// Mean square of the samples, zero for an empty sound so that no division by zero happens.
double power(const Sound& s)
{
    double sum = 0.0;
    for (const float x : s)
        sum += static_cast<double>(x) * x;
    return s.empty() ? 0.0 : sum / static_cast<double>(s.size());
}

// Made-up sounds to grow the folder: blips, sweeps and noise with decays.
Sound madeUp(std::mt19937& random)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::lognormal_distribution<double> length(0.0, 0.7);
    // Lengths are log-normal around a median of one second and kept between 0.1 and 6 s. A 2 s
    // sound holds 44,100 samples and 2 + 10 = 12 events.
    const double seconds = std::clamp(length(random), 0.1, 6.0);
    Sound out(static_cast<std::size_t>(seconds * kRate), 0.0f);
    const int events = 2 + static_cast<int>(seconds * 5.0);
    std::normal_distribution<double> noise(0.0, 1.0);
    for (int e = 0; e < events; ++e) {
        // Each event starts within the first 90 % of the sound and lasts at most 0.6 s, cut short
        // at the sound's end; events may overlap and add.
        const auto first = static_cast<std::size_t>(unit(random) * seconds * 0.9 * kRate);
        // Base pitch from 100 Hz up to 100·2^5.5, about 4.5 kHz; sweep is in octaves per second,
        // between −1.5 and +1.5.
        const double f0 = 100.0 * std::pow(2.0, unit(random) * 5.5);
        const double sweep = (unit(random) - 0.5) * 3.0;
        const double decay = 2.0 + unit(random) * 15.0;
        const double level = 0.1 + unit(random);
        // Four events in ten mix in Gaussian noise, by a random share between 0 and 1.
        const double noisy = unit(random) < 0.4 ? unit(random) : 0.0;
        double phase = 0.0;
        for (std::size_t i = 0; first + i < out.size() && i < static_cast<std::size_t>(0.6 * kRate); ++i) {
            const double t = static_cast<double>(i) / kRate;
            // The phase is accumulated from the instantaneous frequency, so a sweep stays
            // continuous instead of jumping.
            phase += 2.0 * std::numbers::pi * f0 * std::pow(2.0, sweep * t) / kRate;
            const double v = (1.0 - noisy) * (std::sin(phase) + 0.3 * std::sin(3.0 * phase)) + noisy * noise(random);
            // A 3 ms linear attack, then exponential decay, times the event's level.
            out[first + i] += static_cast<float>(level * std::exp(-decay * t) * std::min(1.0, t / 0.003) * v);
        }
    }
    // Scales the sound to a peak of 0.7; the tiny starting peak keeps an all-silent sound from
    // dividing by zero.
    float peak = 1e-9f;
    for (const float x : out)
        peak = std::max(peak, std::abs(x));
    for (float& x : out)
        x *= 0.7f / peak;
    return out;
}

// Archives of made-up sounds, 1,000 each, until the folder holds samples.
void growFolder(const fs::path& folder, std::size_t samples)
{
    // Made-up archives from an earlier run are removed first, so the count below starts from the
    // other files and a smaller N shrinks the folder again.
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().starts_with("madeup-"))
            fs::remove(e.path());
    std::size_t have = 0;
    for (const auto& e : fs::directory_iterator(folder)) {
        sbf::SbfArchive a;
        if (a.loadFile(e.path().string(), sbf::LoadScope::headersOnly()) != 0)
            have += a.getSampleCount();
    }
    // A fixed seed gives the same made-up sounds for the same target on every run.
    std::mt19937 random(12345);
    // Archives of up to 1,000 samples each, named madeup-0000.sbf and on. With 3,500 samples
    // present and 10,000 asked, six full archives and one of 500 are written.
    for (std::size_t part = 0; have < samples; ++part) {
        sbf::SbfArchive archive;
        for (std::uint32_t i = 0; i < 1000 && have < samples; ++i, ++have) {
            const Sound s = madeUp(random);
            std::vector<std::int16_t> frames(s.size());
            for (std::size_t k = 0; k < s.size(); ++k)
                frames[k] = static_cast<std::int16_t>(std::lround(s[k] * 32767.0f));
            archive.addDecodedSample(i, frames, kRate);
        }
        char name[64];
        std::snprintf(name, sizeof name, "madeup-%04zu.sbf", part);
        archive.saveFile((folder / name).string());
    }
}

struct Real {
    std::string archive;
    std::uint32_t index;
    // Archive is a name within the corpus's folder; index is the sample's place in it.
    Sound sound; // at kRate
};

// Takes count real samples at random from real.tsv, loading each archive once and keeping it in
// the map. Samples that fail to decode or run under kRate/20 frames (50 ms) are skipped, so fewer
// than count may come back. Int16 frames are divided by 32768 to land in [−1, 1).
std::vector<Real> loadReal(const fs::path& corpus, std::size_t count, std::mt19937& random)
{
    std::vector<std::pair<std::string, std::uint32_t>> all;
    std::ifstream in(corpus / "real.tsv");
    std::string archive;
    std::uint32_t index = 0;
    while (in >> archive >> index)
        all.emplace_back(archive, index);
    std::shuffle(all.begin(), all.end(), random);
    std::vector<Real> chosen;
    std::map<std::string, std::unique_ptr<sbf::SbfArchive>> loaded;
    for (const auto& [a, i] : all) {
        if (chosen.size() == count)
            break;
        auto& archivePtr = loaded[a];
        if (!archivePtr) {
            archivePtr = std::make_unique<sbf::SbfArchive>();
            archivePtr->loadFile((corpus / "folder" / a).string());
        }
        const auto frames = sbf::convert::sampleFrames(*archivePtr, i);
        if (!frames || frames->size() < kRate / 20)
            continue;
        Sound s(frames->size());
        for (std::size_t k = 0; k < s.size(); ++k)
            s[k] = static_cast<float>((*frames)[k]) / 32768.0f;
        chosen.push_back({a, i, std::move(s)});
    }
    return chosen;
}

std::vector<Sound> loadFolderOfWavs(const fs::path& folder)
{
    std::vector<Sound> sounds;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder))
        files.push_back(e.path());
    // Sorted by name so that picking a sound by random index gives the same sound whatever order
    // the directory lists.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        int rate = 0;
        if (auto s = readWav(f.string(), rate); s && rate == kRate && !s->empty())
            sounds.push_back(std::move(*s));
    }
    return sounds;
}

// gainDb applies after mixing; rate and channels set the written file; codec picks the encoder;
// sox is an effects chain run on the written WAV.
struct Condition {
    std::string name;
    double gainDb = 0.0;
    int rate = kRate;
    int channels = 1;
    std::optional<double> musicDb;  // the sound this far over the music
    std::optional<double> effectDb; // over another effect
    std::string codec;              // "", "mp3", "opus"
    std::string sox;                // sox effects applied last
};

const std::vector<Condition>& conditions()
{
    // Index 0 (clean) and index 6 (music at 0 dB) are picked again by position for the absent
    // sounds in main.
    static const std::vector<Condition> all = {
        {"clean"},
        {"+12 dB (clipping)", 12.0},
        {"-12 dB", -12.0},
        {"44.1 kHz stereo", 0.0, 44100, 2},
        {"48 kHz stereo", 0.0, 48000, 2},
        {"music at +10 dB", 0.0, kRate, 1, 10.0},
        {"music at 0 dB", 0.0, kRate, 1, 0.0},
        {"music at -5 dB", 0.0, kRate, 1, -5.0},
        {"other effect at 0 dB", 0.0, kRate, 1, std::nullopt, 0.0},
        {"mp3 (about 64 kbit/s)", 0.0, 44100, 2, std::nullopt, std::nullopt, "mp3"},
        {"opus (about 24 kbit/s)", 0.0, 48000, 2, std::nullopt, std::nullopt, "opus"},
        {"reverb and EQ", 0.0, kRate, 1, std::nullopt, std::nullopt, "", "reverb 40 50 60 equalizer 200 1q -6 equalizer 3000 1q 6"},
        {"desktop capture", -6.0, 48000, 2, 5.0, std::nullopt, "opus"},
    };
    return all;
}

// Linear interpolation at from/to source samples per output sample. From 22050 to 44100 the ratio
// is 0.5: output 2k reads input k, and output 2k + 1 lies halfway between inputs k and k + 1.
// Reads past the end repeat the last sample.
std::vector<float> resampleLinear(const Sound& in, int from, int to)
{
    if (from == to)
        return in;
    // Band-limited enough for a benchmark: libsoxr does the real work in the
    // tool; this only has to put the clip at another rate.
    const double ratio = static_cast<double>(from) / to;
    Sound out(static_cast<std::size_t>(static_cast<double>(in.size()) / ratio));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double x = static_cast<double>(i) * ratio;
        const auto k = static_cast<std::size_t>(x);
        const double frac = x - static_cast<double>(k);
        const float a = in[std::min(k, in.size() - 1)];
        const float b = in[std::min(k + 1, in.size() - 1)];
        out[i] = static_cast<float>(a + (b - a) * frac);
    }
    return out;
}

struct Clip {
    std::string path;
    std::string archive; // expected; empty for a sound not in the folder
    std::uint32_t index = 0;
};

// Cuts a clip of seconds from sound, puts it through c and writes it.
bool makeClip(const Sound& sound, double seconds, const Condition& c, const std::vector<Sound>& music,
              const std::vector<Sound>& others, std::mt19937& random, const std::string& stem, std::string& path)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Clip length in samples at kRate: 0.5 s gives 11,025.
    const auto length = static_cast<std::size_t>(seconds * kRate);
    Sound clip(length, 0.0f);
    std::size_t lead = 0;
    std::size_t start = 0;
    // A longer sound gives a random window; a shorter one is placed after a random lead of at most
    // a quarter second and at most the spare room, with silence around it. A 1.5 s sound in a 2 s
    // clip has 0.5 s spare, so its lead is up to 0.25 s.
    if (sound.size() >= length)
        start = static_cast<std::size_t>(unit(random) * static_cast<double>(sound.size() - length));
    else
        lead = static_cast<std::size_t>(unit(random) * static_cast<double>(std::min<std::size_t>(length - sound.size(), kRate / 4)));
    // Only the copied part of the sound, so that layer levels are set against the sound itself and
    // not its silent padding.
    Sound active;
    for (std::size_t i = 0; lead + i < length && start + i < sound.size(); ++i) {
        clip[lead + i] = sound[start + i];
        active.push_back(sound[start + i]);
    }
    const double activePower = std::max(power(active), 1e-12);
    const auto lay = [&](const Sound& under, double db) {
        if (under.empty())
            return;
        // A random window of the layered sound, or from its start, wrapping round, when it is
        // shorter than the clip.
        const std::size_t from =
            under.size() > length ? static_cast<std::size_t>(unit(random) * static_cast<double>(under.size() - length)) : 0;
        Sound piece;
        for (std::size_t i = 0; i < length; ++i)
            piece.push_back(under[(from + i) % under.size()]);
        // Scales the layer so that the sound sits db decibels above it in power: at db = 10 the
        // layer's amplitude is 0.316 of the level that would match the sound.
        const double scale = std::sqrt(activePower / std::max(power(piece), 1e-12)) * std::pow(10.0, -db / 20.0);
        for (std::size_t i = 0; i < length; ++i)
            clip[i] += static_cast<float>(scale * piece[i]);
    };
    if (c.musicDb && !music.empty())
        lay(music[random() % music.size()], *c.musicDb);
    if (c.effectDb && !others.empty())
        lay(others[random() % others.size()], *c.effectDb);
    // Gain is applied after layering, and the peak is taken from the gained mix.
    const auto gain = static_cast<float>(std::pow(10.0, c.gainDb / 20.0));
    float peak = 0.0f;
    for (float& x : clip) {
        x *= gain;
        peak = std::max(peak, std::abs(x));
    }
    // A mix louder than full scale is turned down, as a mixer would; gain
    // alone past it clips, as an overdriven sound does.
    if (peak > 1.0f && c.gainDb <= 0.0)
        for (float& x : clip)
            x /= peak;
    // Hard clipping at full scale; with +12 dB this is where the sound is distorted.
    for (float& x : clip)
        x = std::clamp(x, -1.0f, 1.0f);

    // Extra channels carry the mono clip at 0.9 of its level, so that channels differ.
    const Sound atRate = resampleLinear(clip, kRate, c.rate);
    std::vector<float> inter;
    for (const float x : atRate)
        for (int ch = 0; ch < c.channels; ++ch)
            inter.push_back(ch == 0 ? x : x * 0.9f);
    // Compressed clips go through libsndfile's encoders; when one is lacking, writeSound fails,
    // the clip is dropped, and main reports the condition as having no encoder.
    if (c.codec == "mp3") {
        path = stem + ".mp3";
        return writeSound(path, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, c.rate, c.channels, inter, 0.75);
    }
    if (c.codec == "opus") {
        path = stem + ".opus";
        return writeSound(path, SF_FORMAT_OGG | SF_FORMAT_OPUS, c.rate, c.channels, inter, 0.85);
    }
    path = stem + ".wav";
    if (!writeSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, c.rate, c.channels, inter))
        return false;
    // The effects run through the sox command on the written WAV into a second file, normalised to
    // −1 dBFS; a failing command drops the clip.
    if (!c.sox.empty()) {
        const std::string wet = stem + "-fx.wav";
        const std::string command = "sox -q '" + path + "' '" + wet + "' " + c.sox + " norm -1 2>/dev/null";
        if (std::system(command.c_str()) != 0)
            return false;
        path = wet;
    }
    return true;
}

// Runs find over the clips, many to a process; per clip, its matches in order.
std::map<std::string, std::vector<std::pair<std::string, std::uint32_t>>>
findAll(const std::string& folder, const std::string& index, const std::vector<Clip>& clips, const std::string& scratch)
{
    // Clips go to find in batches of 100 per process with --no-update, so the index is only read.
    // Each TSV row after the header names the clip path, then an archive and an index; rows are
    // appended per clip in the order printed. 1,300 clips make 13 processes.
    std::map<std::string, std::vector<std::pair<std::string, std::uint32_t>>> found;
    for (std::size_t first = 0; first < clips.size(); first += 100) {
        std::vector<std::string> args = {SBFTOOL_PATH, "find", folder, "--index", index, "--no-update",
                                         "--format", "tsv", "--top", "5"};
        for (std::size_t i = first; i < std::min(clips.size(), first + 100); ++i)
            args.push_back(clips[i].path);
        const ProcessRun run = runProcess(args, scratch + "/out.tsv");
        std::istringstream lines(run.out);
        std::string line;
        std::getline(lines, line); // header
        while (std::getline(lines, line)) {
            std::vector<std::string> cells;
            std::istringstream fields(line);
            std::string cell;
            while (std::getline(fields, cell, '\t'))
                cells.push_back(cell);
            if (cells.size() >= 3)
                found[cells[0]].emplace_back(cells[1], static_cast<std::uint32_t>(std::stoul(cells[2])));
        }
    }
    return found;
}

} // namespace

int main(int argc, char** argv)
{
    // Exit code 2 for a missing corpus argument.
    if (argc < 2) {
        std::cerr << "usage: fingerprint_bench CORPUS [--samples N] [--clips N] [--timed N]\n";
        return 2;
    }
    const fs::path corpus = fs::absolute(argv[1]);
    std::size_t samples = 0;
    std::size_t clipsPer = 100;
    std::size_t timed = 200;
    // Options come as name and value pairs; unknown names are ignored. With samples left at 0 the
    // folder is not grown.
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const auto value = static_cast<std::size_t>(std::stoul(argv[i + 1]));
        if (name == "--samples")
            samples = value;
        else if (name == "--clips")
            clipsPer = value;
        else if (name == "--timed")
            timed = value;
    }
    const std::string folder = (corpus / "folder").string();
    const std::string scratch = (corpus / "scratch").string();
    // Scratch is emptied on every run, so the index below is built afresh and no stale clip is
    // reused.
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    if (samples > 0)
        growFolder(folder, samples);

    std::size_t archives = 0;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == ".sbf")
            ++archives;

    // Building, against reading and measuring every sample once.
    const std::string index = scratch + "/index";
    int rate = 0;
    // One second of silence as the clip for a find run that is allowed to update; its time and
    // peak memory are reported as the index's build.
    writeSound(scratch + "/probe.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate, 1, Sound(kRate, 0.0f));
    (void)rate;
    const ProcessRun build = runProcess({SBFTOOL_PATH, "find", folder, scratch + "/probe.wav", "--index", index});
    double readAll = 0.0;
    // The reference sums one list --loudness process per folder entry.
    for (const auto& e : fs::directory_iterator(folder))
        readAll += runProcess({SBFTOOL_PATH, "list", e.path().string(), "--loudness"}).seconds;
    // The index file and its .prints companion, both reported per sample below.
    const auto tableBytes = fs::file_size(index + ".prints");
    const auto indexBytes = fs::file_size(index);

    // One fixed-seed generator drives the shuffle, the cuts and the layering, so the same corpus
    // gives the same clips.
    std::mt19937 random(2024);
    const std::vector<Sound> music = loadFolderOfWavs(corpus / "music");
    const std::vector<Sound> absent = loadFolderOfWavs(corpus / "absent");
    const std::vector<Real> real = loadReal(corpus, clipsPer, random);
    // Lines of real.tsv, reported as the count of real samples.
    std::size_t sampleCount = 0;
    {
        std::ifstream in(corpus / "real.tsv");
        std::string line;
        while (std::getline(in, line))
            ++sampleCount;
    }

    std::cout << "| clip | condition | top-1 | top-5 | clips |\n|---|---|---|---|---|\n";
    std::vector<std::string> timedClips;
    std::map<double, std::pair<std::size_t, std::size_t>> perLength; // top-1 hits, clips
    for (const double seconds : {2.0, 1.0, 0.5}) {
        for (std::size_t ci = 0; ci < conditions().size(); ++ci) {
            const Condition& c = conditions()[ci];
            std::vector<Clip> clips;
            for (std::size_t r = 0; r < real.size(); ++r) {
                std::string path;
                // Stems such as c3-5-17: condition 3, 0.5 s (tenths of a second), real sample 17.
                const std::string stem = scratch + "/c" + std::to_string(ci) + "-" + std::to_string(int(seconds * 10)) +
                                         "-" + std::to_string(r);
                if (makeClip(real[r].sound, seconds, c, music, absent, random, stem, path))
                    clips.push_back({path, real[r].archive, real[r].index});
            }
            if (clips.empty()) {
                std::cout << "| " << seconds << " s | " << c.name << " | (encoder missing) | | 0 |\n";
                continue;
            }
            const auto found = findAll(folder, index, clips, scratch);
            std::size_t top1 = 0, top5 = 0;
            // Top-1 counts the first match equal to the clip's source, top-5 any match in the
            // list; a clip with no rows misses both.
            for (const Clip& clip : clips) {
                const auto it = found.find(clip.path);
                if (it == found.end())
                    continue;
                const std::pair<std::string, std::uint32_t> want{clip.archive, clip.index};
                if (!it->second.empty() && it->second[0] == want)
                    ++top1;
                if (std::find(it->second.begin(), it->second.end(), want) != it->second.end())
                    ++top5;
            }
            perLength[seconds].first += top1;
            perLength[seconds].second += clips.size();
            std::printf("| %.1f s | %s | %.1f %% | %.1f %% | %zu |\n", seconds, c.name.c_str(),
                        100.0 * static_cast<double>(top1) / static_cast<double>(clips.size()),
                        100.0 * static_cast<double>(top5) / static_cast<double>(clips.size()), clips.size());
            std::fflush(stdout);
            // Timed clips are taken from the 2 s runs: timed/13 + 1 per condition, so 16 each and
            // 208 in all for the default 200.
            if (seconds == 2.0)
                for (std::size_t k = 0; k < clips.size() && k < timed / conditions().size() + 1; ++k)
                    timedClips.push_back(clips[k].path);
        }
    }
    // Totals per clip length over all conditions, printed shortest first as the map orders them.
    for (const auto& [seconds, counts] : perLength)
        std::printf("| %.1f s | all conditions | %.1f %% | | %zu |\n", seconds,
                    100.0 * static_cast<double>(counts.first) / static_cast<double>(counts.second), counts.second);

    // Sounds not in the folder, clean and under music: any answer is false.
    std::size_t answered = 0, asked = 0;
    // Absent sounds, up to twice clipsPer, under no other effect; stems use asked + a so that the
    // second condition's files do not overwrite the first's.
    for (const Condition& c : {conditions()[0], conditions()[6]}) {
        std::vector<Clip> clips;
        for (std::size_t a = 0; a < absent.size() && a < clipsPer * 2; ++a) {
            std::string path;
            const std::string stem = scratch + "/absent-" + std::to_string(asked + a);
            if (makeClip(absent[a], 2.0, c, music, {}, random, stem, path))
                clips.push_back({path, "", 0});
        }
        const auto found = findAll(folder, index, clips, scratch);
        for (const Clip& clip : clips)
            if (const auto it = found.find(clip.path); it != found.end() && !it->second.empty())
                ++answered;
        asked += clips.size();
    }

    // One process per clip, as a user or a script runs it, the index present
    // and checked for changes (no --no-update).
    std::vector<double> findTimes, noopTimes;
    long findRss = 0;
    // Without --no-update, each of these processes also checks the index; the peak reported is the
    // largest of all runs.
    for (const std::string& clip : timedClips) {
        const ProcessRun run = runProcess({SBFTOOL_PATH, "find", folder, clip, "--index", index});
        findTimes.push_back(run.seconds);
        findRss = std::max(findRss, run.maxRssKiB);
    }
    // Fifty version runs give the floor of starting a process.
    for (std::size_t i = 0; i < 50; ++i)
        noopTimes.push_back(runProcess({SBFTOOL_PATH, "--version"}).seconds);

    // Counted again after growing, from headers alone.
    std::size_t totalSamples = 0;
    for (const auto& e : fs::directory_iterator(folder)) {
        sbf::SbfArchive a;
        if (a.loadFile(e.path().string(), sbf::LoadScope::headersOnly()) != 0)
            totalSamples += a.getSampleCount();
    }
    double load[3] = {0, 0, 0};
    // Load average when the run ends; −1 first if it cannot be parsed, zeros if the file cannot be
    // opened.
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3)
            load[0] = -1;
        std::fclose(f);
    }
    std::printf("\n| measure | value | reference |\n|---|---|---|\n");
    std::printf("| load average at the end | %.2f %.2f %.2f | |\n", load[0], load[1], load[2]);
    std::printf("| samples in the folder | %zu (%zu real, in %zu archives) | |\n", totalSamples, sampleCount, archives);
    std::printf("| clips of sounds not in the folder answered | %.1f %% (%zu of %zu) | |\n",
                asked ? 100.0 * static_cast<double>(answered) / static_cast<double>(asked) : 0.0, answered, asked);
    std::printf("| posting table | %.0f bytes a sample (%.1f MiB) | |\n",
                static_cast<double>(tableBytes) / static_cast<double>(totalSamples), static_cast<double>(tableBytes) / 1048576.0);
    std::printf("| SQLite index (the workspace's rows and the stored peaks) | %.0f bytes a sample (%.1f MiB) | |\n",
                static_cast<double>(indexBytes) / static_cast<double>(totalSamples), static_cast<double>(indexBytes) / 1048576.0);
    // Build time per 1,000 samples: 30 s over 60,000 samples reads 0.50 s.
    std::printf("| building the index | %.2f s (%.2f s per 1,000 samples), peak %.0f MiB | list --loudness of every archive: %.2f s |\n",
                build.seconds, build.seconds * 1000.0 / static_cast<double>(totalSamples), static_cast<double>(build.maxRssKiB) / 1024.0, readAll);
    // Percentiles in milliseconds; the version runs give the reference p95.
    std::printf("| one find process, 2 s clip | p50 %.0f ms, p95 %.0f ms (%zu runs), peak %.0f MiB | sbftool --version: p95 %.0f ms |\n",
                1000.0 * percentile(findTimes, 0.5), 1000.0 * percentile(findTimes, 0.95), findTimes.size(),
                static_cast<double>(findRss) / 1024.0, 1000.0 * percentile(noopTimes, 0.95));
    return 0;
}
