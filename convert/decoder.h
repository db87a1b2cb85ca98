#pragma once
// Decoding any file libsndfile reads, from a ByteSource, to mono float
// frames (the mean of the channels). The source may be memory or a file.
#include "byte_source.h"
#include "source_format.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct sf_private_tag;

namespace sbf::convert {

// Fraction done, 0..1; returning false stops the work.
using ProgressFn = std::function<bool(double)>;

class Decoder {
public:
    // Reads the header; check ok(), else error() holds libsndfile's reason.
    explicit Decoder(ByteSource& source);
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    bool ok() const { return file_ != nullptr; }
    const std::string& error() const { return error_; }
    const SourceFormat& format() const { return format_; }
    // Why the file is cut short (its audio chunk runs past its end); empty
    // when it is whole. Such a file opens, but readMono refuses it.
    const std::string& truncation() const { return truncation_; }

    enum class Result { Done, Failed, Cancelled };
    // Takes each decoded chunk, mixed to mono; false stops the decoding
    // (readMono then fails, and the taker words why).
    using MonoSink = std::function<bool(std::span<const float>)>;
    // Hands every frame, mixed to mono, to sink a chunk at a time. maxFrames
    // bounds what a file may decode to (a small file may claim, or expand
    // to, hours).
    Result readMono(std::uint64_t maxFrames, const ProgressFn& progress, const MonoSink& sink);
    // The same, appending to out.
    Result readMono(std::vector<float>& out, std::uint64_t maxFrames, const ProgressFn& progress);

private:
    struct Reader;
    std::unique_ptr<Reader> reader_;
    sf_private_tag* file_ = nullptr;
    SourceFormat format_;
    std::string error_;
    std::string truncation_;
};

} // namespace sbf::convert
