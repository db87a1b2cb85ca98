/*
 * Fills a dialog of read-only fields with the selected sample's properties whenever the document
 * signals a change to rows, cells or the current row, but only while the dialog is visible. The
 * header fields come from sampleProperties and the entry itself. The SHA-256 comes from a WAV
 * image built on each refresh. Peak and loudness come from SampleMeasures: they are requested when
 * shown and filled in once its measured signal covers the selected row.
 */
#include "properties_pane.h"

#include "archive_document.h"
#include "model_text.h"
#include "property_texts.h"
#include "sample_measures.h"

#include "sample_audio.h"
#include "sample_image.h"
#include "sample_properties.h"
#include "sbf_archive.h"
#include "sha256.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <new>
#include <vector>

namespace SBFManager {
namespace {

QString sha256Text(const sbf::SampleEntry& entry)
{
    // The digest of the WAV file Export writes, as sbftool list --hash gives it.
    std::vector<std::uint8_t> scratch;
    std::vector<std::uint8_t> image;
    try {
        // buildSampleImage is given no ByteSource. Any result but Built, or running out of memory
        // while building, leaves the field empty.
        if (sbf::buildSampleImage(entry, static_cast<sbf::ByteSource*>(nullptr), scratch, image) != sbf::SampleImageResult::Built)
            return {};
        return QString::fromStdString(sbf::sha256Hex(image));
    } catch (const std::bad_alloc&) {
        return {};
    }
}

} // namespace

PropertiesPane::PropertiesPane(const ArchiveDocument& document, SampleMeasures& measures,
                               std::function<std::optional<std::uint32_t>()> selectedRow, QWidget* parent)
    : QDialog(parent), document_(document), measures_(measures), selectedRow_(std::move(selectedRow))
{
    setObjectName(QStringLiteral("propertiesPane"));
    setWindowTitle(tr("Properties"));
    // These are only marked for translation; tr() translates them below for both the row label and
    // the accessible name, which drops the colon.
    const char* const labels[FieldCount] = {
        QT_TR_NOOP("Sample:"),   QT_TR_NOOP("Header tag:"), QT_TR_NOOP("Format tag:"),  QT_TR_NOOP("Rate:"),
        QT_TR_NOOP("Channels:"), QT_TR_NOOP("Bits:"),       QT_TR_NOOP("Block align:"), QT_TR_NOOP("Byte rate:"),
        QT_TR_NOOP("Frames:"),   QT_TR_NOOP("Duration:"),   QT_TR_NOOP("Peak:"),        QT_TR_NOOP("Loudness:"),
        QT_TR_NOOP("SHA-256:")};
    auto* form = new QFormLayout;
    for (int field = 0; field < FieldCount; ++field) {
        // Read-only line edits: selectable by mouse and keyboard, and in the
        // tab order, so that any value can be copied.
        auto* edit = new QLineEdit;
        edit->setReadOnly(true);
        edit->setFrame(false);
        edit->setObjectName(QStringLiteral("propertyField%1").arg(field));
        edit->setAccessibleName(tr(labels[field]).remove(u':'));
        fields_[field] = edit;
        form->addRow(tr(labels[field]), edit);
    }
    fields_[Sha256Field]->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    fields_[Sha256Field]->setToolTip(tr("Of the sample's WAV file as Export writes it"));
    // The field is made wide enough for 66 zeros: the 64 hex digits of a SHA-256, with a little
    // room.
    fields_[Sha256Field]->setMinimumWidth(fields_[Sha256Field]->fontMetrics().horizontalAdvance(QString(66, u'0')));
    fields_[LoudnessField]->setToolTip(tr("EBU R128 integrated loudness"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(buttons);

    // Any change to rows, cells or the current row re-reads the pane; refresh itself returns at
    // once while the pane is hidden.
    for (const auto signal : {&ArchiveDocument::rowsReset, &ArchiveDocument::rowsInserted,
                              &ArchiveDocument::rowsRemoved, &ArchiveDocument::cellsChanged,
                              &ArchiveDocument::currentChanged})
        connect(&document, signal, this, &PropertiesPane::refresh);
    connect(&document, &ArchiveDocument::rowsChanged, this, &PropertiesPane::refresh);
    // Only the level fields are redone, and only when the selected row lies in the measured range
    // first..last.
    connect(&measures, &SampleMeasures::measured, this, [this](int first, int last) {
        const auto row = selectedRow_();
        if (isVisible() && row && static_cast<int>(*row) >= first && static_cast<int>(*row) <= last)
            showLevels(*row);
    });
}

QString PropertiesPane::fieldText(Field field) const
{
    return fields_[field]->text();
}

// refresh() does nothing while the pane is hidden, so showing it reads any selection that changed
// in the meantime.
void PropertiesPane::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    refresh();
}

void PropertiesPane::refresh()
{
    // While the pane is hidden or the document is editing, the fields keep whatever they last
    // showed.
    if (!isVisible() || document_.isEditing())
        return;
    const auto row = selectedRow_();
    const sbf::SampleEntry* entry = row ? document_.archive().sample(*row) : nullptr;
    // No selected row, or a row without an entry, clears every field, the levels included.
    if (entry == nullptr) {
        for (QLineEdit* edit : fields_)
            edit->clear();
        return;
    }
    const sbf::SampleProperties p = sbf::sampleProperties(document_.archive(), *row);
    // The format as the header gives it; a block too short for one has only
    // what the load read of it.
    const auto audio = sbf::convert::entryAudio(*entry);
    const auto number = [](auto value) { return QString::number(value); };
    fields_[SampleField]->setText(sampleLabelText(document_.label(*row)));
    fields_[TagField]->setText(QString::fromStdString(p.tag));
    // The format tag shows only when entryAudio gives a format; otherwise the field is blank.
    fields_[FormatField]->setText(audio ? number(audio->format.formatTag) : QString());
    fields_[RateField]->setText(rateText(p.rate));
    fields_[ChannelsField]->setText(number(p.channels));
    fields_[BitsField]->setText(number(p.bits));
    fields_[BlockAlignField]->setText(number(entry->blockAlign));
    fields_[ByteRateField]->setText(number(entry->byteRate));
    fields_[FramesField]->setText(number(p.frames));
    fields_[DurationField]->setText(durationText(p.frames, p.rate));
    // The whole WAV image is built and hashed again on every refresh of a sample.
    fields_[Sha256Field]->setText(sha256Text(*entry));
    showLevels(*row);
}

void PropertiesPane::showLevels(std::uint32_t row)
{
    const int at = static_cast<int>(row);
    // Both measures are asked for first, then whatever is already known is shown. A missing value
    // reads "Measuring…" until the measured signal calls back here.
    measures_.request(at, SampleMeasures::Peak | SampleMeasures::Loudness);
    const auto peak = measures_.peak(at);
    const auto loudness = measures_.loudness(at);
    const QString waiting = tr("Measuring…");
    fields_[PeakField]->setText(peak ? peakText(*peak, 2) : waiting);
    fields_[LoudnessField]->setText(loudness ? loudnessText(*loudness, 2) : waiting);
}

} // namespace SBFManager
