#include "model_text.h"

#include "messages.h"

#include <QCoreApplication>

#include <string>

namespace SBFManager {
namespace {

// The model stays free of Qt and sbftool stays English, so the shared texts
// are listed here for the catalogue; each must match the model's byte for byte.
constexpr const char* kContext = "sbf::message";
constexpr std::string_view kMessages[] = {
    QT_TRANSLATE_NOOP("sbf::message", "Error Loading SBF File"),
    QT_TRANSLATE_NOOP("sbf::message", "Error Saving SBF File"),
    QT_TRANSLATE_NOOP("sbf::message", "SBF has no samples"),
    QT_TRANSLATE_NOOP("sbf::message", "Error Importing Sample"),
    QT_TRANSLATE_NOOP("sbf::message", "Unsupported sample format. Ensure 16bit Mono RIFF."),
    QT_TRANSLATE_NOOP("sbf::message", "Error Exporting Sample"),
    QT_TRANSLATE_NOOP("sbf::message", "Error Loading SBF Patch"),
    QT_TRANSLATE_NOOP("sbf::message", "Error Saving SBF Patch"),
    QT_TRANSLATE_NOOP("sbf::message", "not enough memory"),
};
namespace msg = sbf::message;
static_assert(kMessages[0] == msg::kErrorLoading && kMessages[1] == msg::kErrorSaving &&
              kMessages[2] == msg::kNoSamples && kMessages[3] == msg::kErrorImporting &&
              kMessages[4] == msg::kUnsupportedFormat && kMessages[5] == msg::kErrorExporting &&
              kMessages[6] == msg::kErrorLoadingPatch && kMessages[7] == msg::kErrorSavingPatch &&
              kMessages[8] == msg::kNotEnoughMemory);

} // namespace

QString modelText(std::string_view text)
{
    const std::string source(text);
    return QCoreApplication::translate(kContext, source.c_str());
}

QString sampleLabelText(std::uint32_t label)
{
    // The list's context, where the catalogues have kept it.
    return QCoreApplication::translate("SBFManager::SampleTableModel", "Sample %1").arg(label);
}

} // namespace SBFManager
