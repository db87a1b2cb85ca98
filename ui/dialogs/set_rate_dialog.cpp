/*
 * Builds a spin box over the converter's rate range, with Preview, OK and Cancel buttons. Preview
 * plays at the boxed rate through the caller's callbacks, and its button tracks the playing
 * callback. It also stores a stopper that runs once, when the dialog finishes or is destroyed.
 */
#include "set_rate_dialog.h"

#include "play_button_state.h"

#include "conversion.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <utility>

namespace SBFManager {

SetRateDialog::SetRateDialog(const QString& sampleName, std::uint32_t currentRate, Preview preview, QWidget* parent)
    : QDialog(parent), rateBox_(new QSpinBox(this))
{
    setWindowTitle(tr("Set Rate"));
    rateBox_->setObjectName(QStringLiteral("rateBox"));
    rateBox_->setRange(static_cast<int>(sbf::convert::kLowestRate), static_cast<int>(sbf::convert::kHighestRate));
    rateBox_->setSuffix(tr(" Hz"));
    // Set after the range, so a current rate outside it is clamped to the nearest bound. rate()
    // can therefore differ from currentRate before any edit.
    rateBox_->setValue(static_cast<int>(currentRate));
    rateBox_->setAccessibleName(tr("Rate"));

    auto* note = new QLabel(tr("The rate %1 plays at, now %2 Hz. The audio is not resampled: a higher rate "
                               "plays faster and higher, a lower one slower and lower.")
                                .arg(sampleName)
                                .arg(currentRate),
                            this);
    note->setWordWrap(true);

    auto* form = new QFormLayout;
    auto* label = new QLabel(tr("&Rate:"), this);
    label->setBuddy(rateBox_);
    form->addRow(label, rateBox_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* previewButton = buttons->addButton(tr("&Preview"), QDialogButtonBox::ActionRole);
    previewButton->setObjectName(QStringLiteral("previewButton"));
    auto* previewState = new PlayButtonState(previewButton, preview.playing, this, tr("Playing Preview"));
    connect(previewButton, &QPushButton::clicked, this, [this, preview, previewState] {
        // Without a play callback the button does nothing, and no stopper is stored.
        if (!preview.play)
            return;
        preview.play(rate());
        previewState->watch();
        // The stopper calls stop only if one was given and either no playing check exists or that
        // check still reports sound.
        stopPreview_ = [preview] {
            if (preview.stop && (!preview.playing || preview.playing()))
                preview.stop();
        };
    });
    connect(this, &QDialog::finished, this, [this] {
        if (stopPreview_)
            std::exchange(stopPreview_, {})();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

SetRateDialog::~SetRateDialog()
{
    // This covers a dialog destroyed without ever finishing.
    if (stopPreview_)
        stopPreview_();
}

std::uint32_t SetRateDialog::rate() const
{
    return static_cast<std::uint32_t>(rateBox_->value());
}

void SetRateDialog::setRate(std::uint32_t rate)
{
    rateBox_->setValue(static_cast<int>(rate));
}

} // namespace SBFManager
