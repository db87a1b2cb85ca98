/*
 * Turns the tests' own format structs into field structs for the shared builders. canonicalWav
 * gives a fmt chunk and then one unpadded data chunk, while block and header share one conversion
 * of sample rate, byte rate and chunk code.
 */
#include "fixtures.h"

namespace tooltest {

Bytes canonicalWav(const Bytes& samples, const WavFormat& format)
{
    sbftest::WavFields fields =
        sbftest::wavFormat(format.formatTag, format.channels, format.sampleRate, format.bitsPerSample);
    fields.fmtLength = format.fmtLength;
    // Any fmt length past 16 counts as extra bytes, so 18 gives 2, and the guard keeps lengths of
    // 16 or less at 0.
    fields.fmtExtraBytes = format.fmtLength > 16 ? format.fmtLength - 16 : 0;
    return sbftest::wav(fields, {{.code = "data", .body = samples, .padded = false}});
}

namespace {

sbftest::HeaderFields headerFields(const BlockFormat& format)
{
    return {.sampleRate = format.sampleRate, .byteRate = format.byteRate, .chunkCode = sbftest::codeText(format.chunkCode)};
}

} // namespace

Bytes header(std::uint32_t size, const BlockFormat& format)
{
    sbftest::HeaderFields fields = headerFields(format);
    fields.chunkLength = size;
    fields.size = size;
    return sbftest::header(fields);
}

Bytes block(const Bytes& samples, const BlockFormat& format)
{
    return sbftest::importedBlock(samples, headerFields(format));
}

} // namespace tooltest
