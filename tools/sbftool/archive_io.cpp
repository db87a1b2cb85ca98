#include "archive_io.h"

#include "archive_walk.h"
#include "atomic_file.h"
#include "byte_source.h"
#include "messages.h"
#include "wav_image.h"

#include <cerrno>
#include <system_error>
#include <fcntl.h>
#include <new>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace sbftool {
namespace {

// Walks without keeping anything, only to learn where reading stops.
class DiagnosingVisitor final : public sbf::WalkVisitor {
public:
    bool block(const sbf::BlockInfo&, sbf::ByteSource&) override { return true; }
};

// Thread-safe, unlike strerror: export-all writes from several threads.
std::string errnoText(int error)
{
    return error != 0 ? std::generic_category().message(error) : std::string();
}

std::string loadFailureReason(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errnoText(errno);
    struct stat st {};
    const bool statted = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (statted && S_ISDIR(st.st_mode))
        return "is a folder";
    if (statted && !S_ISREG(st.st_mode))
        return "not a regular file";

    sbf::FileSource source(path);
    if (!source.isOpen())
        return "could not be opened";
    DiagnosingVisitor visitor;
    const sbf::WalkResult result = sbf::walkArchive(source, visitor);
    if (!result.ok())
        return std::string(sbf::describe(result.error)) + " at offset " + std::to_string(result.errorOffset);
    return "not enough memory";
}

} // namespace

void reportError(std::ostream& err, std::string_view text, std::string_view file, std::string_view reason)
{
    err << "sbftool: " << text << ": " << file;
    if (!reason.empty())
        err << ": " << reason;
    err << '\n';
}

bool loadArchive(sbf::SbfArchive& archive, const std::string& path, std::ostream& err)
{
    if (archive.loadFile(path) != 0)
        return true;
    archive.clearSamples();
    reportLoadFailure(path, err);
    return false;
}

void reportLoadFailure(const std::string& path, std::ostream& err)
{
    reportError(err, message::kErrorLoading, path, loadFailureReason(path));
}

bool saveArchive(const sbf::SbfArchive& archive, const std::string& path, std::ostream& err)
{
    if (archive.getSampleCount() == 0) {
        reportError(err, message::kNoSamples, path);
        return false;
    }
    errno = 0;
    if (archive.saveFile(path) == 0) {
        reportError(err, message::kErrorSaving, path, errnoText(errno));
        return false;
    }
    return true;
}

bool writeWholeFile(const std::string& path, std::span<const std::uint8_t> bytes, std::string& reason)
{
    errno = 0;
    sbf::AtomicFile file(path);
    if (!file.isOpen() || !file.write(bytes)) {
        reason = errnoText(errno);
        return false;
    }
    if (!file.commit()) {
        reason = errnoText(errno);
        return false;
    }
    return true;
}

bool exportSampleFile(const sbf::SbfArchive& archive, std::uint32_t index, const std::string& path,
                      std::vector<std::uint8_t>& buffer, std::ostream& err)
{
    const auto length = sbf::wavImageLength(archive.getSampleSize(index));
    if (!length) {
        reportError(err, message::kErrorExporting, path, "sample too large for a WAV file");
        return false;
    }
    try {
        // The image builder leaves the bytes after the data to the caller's zeros.
        buffer.assign(*length, 0);
    } catch (const std::bad_alloc&) {
        reportError(err, message::kErrorExporting, path, "not enough memory");
        return false;
    }
    const std::uint32_t written = archive.exportSample(index, buffer);
    if (written == 0) {
        reportError(err, message::kErrorExporting, path);
        return false;
    }
    std::string reason;
    if (!writeWholeFile(path, std::span(buffer.data(), written), reason)) {
        reportError(err, message::kErrorExporting, path, reason);
        return false;
    }
    return true;
}

bool requireSampleIndex(const sbf::SbfArchive& archive, std::uint32_t index, const std::string& archivePath,
                        std::ostream& err)
{
    if (index < archive.getSampleCount())
        return true;
    err << "sbftool: sample index " << index << " is out of range: " << archivePath << " ("
        << archive.getSampleCount() << " samples)\n";
    return false;
}

std::string_view importRefusal(std::int32_t result)
{
    return result < 0 ? message::kUnsupportedFormat : message::kErrorImporting;
}

} // namespace sbftool
