/*
 * Builds the rate and loudness choices for three purposes: each group holds three radio buttons,
 * and its value box is enabled only while that group's Value button is checked. Purpose changes
 * only the title, the wording of the match buttons and which buttons start checked. choice reads
 * the buttons back, and setChoice applies an earlier choice where the dialog can offer it.
 */
#include "audio_import_dialog.h"

#include "conversion.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace SBFManager {

AudioImportDialog::AudioImportDialog(Purpose purpose, std::optional<std::uint32_t> focusedRate, QWidget* parent)
    : QDialog(parent)
{
    const bool replacing = purpose == Purpose::Replace;
    const bool rebuilding = purpose == Purpose::Rebuild;
    setWindowTitle(replacing    ? tr("Replace with Audio")
                   : rebuilding ? tr("Rebuild from Folder")
                                : tr("Import Audio"));
    setObjectName(QStringLiteral("audioImportDialog"));
    // The same match text labels both the rate and the loudness buttons, so each purpose names the
    // sample that is matched in one way.
    const QString match = replacing    ? tr("&Match the replaced sample")
                          : rebuilding ? tr("&Match the sample each file replaces")
                                       : tr("&Match the focused sample");

    auto* rateBox = new QGroupBox(tr("Sample rate"), this);
    auto* rateGrid = new QGridLayout(rateBox);
    // Radio buttons sharing a parent are mutually exclusive, so each group box holds exactly one
    // checked choice.
    rateOwn = new QRadioButton(tr("The file's &own"), rateBox);
    // The known rate shows in the button's text, as in "&Match the focused sample (44100 Hz)";
    // without one the text stays plain.
    rateFocused = new QRadioButton(focusedRate ? tr("%1 (%2 Hz)").arg(match).arg(*focusedRate) : match,
                                   rateBox);
    rateValue = new QRadioButton(tr("&Hz:"), rateBox);
    rateHz = new QSpinBox(rateBox);
    // The range comes from the conversion limits, and 22050 is the same default that
    // AudioImportChoice gives rateHz.
    rateHz->setRange(static_cast<int>(sbf::convert::kLowestRate), static_cast<int>(sbf::convert::kHighestRate));
    rateHz->setValue(22050);
    rateHz->setAccessibleName(tr("Sample rate in Hz"));
    rateGrid->addWidget(rateOwn, 0, 0, 1, 2);
    rateGrid->addWidget(rateFocused, 1, 0, 1, 2);
    rateGrid->addWidget(rateValue, 2, 0);
    rateGrid->addWidget(rateHz, 2, 1);

    auto* loudnessBox = new QGroupBox(tr("Loudness"), this);
    auto* loudnessGrid = new QGridLayout(loudnessBox);
    loudnessOff = new QRadioButton(tr("O&ff"), loudnessBox);
    loudnessFocused = new QRadioButton(match, loudnessBox);
    loudnessValue = new QRadioButton(tr("&LUFS:"), loudnessBox);
    lufs = new QDoubleSpinBox(loudnessBox);
    // A target above 0 LUFS cannot be entered; -16 matches the default of AudioImportChoice.
    lufs->setRange(sbf::convert::kQuietestTarget, 0.0);
    lufs->setDecimals(1);
    lufs->setValue(-16.0);
    lufs->setAccessibleName(tr("Loudness in LUFS"));
    loudnessGrid->addWidget(loudnessOff, 0, 0, 1, 2);
    loudnessGrid->addWidget(loudnessFocused, 1, 0, 1, 2);
    loudnessGrid->addWidget(loudnessValue, 2, 0);
    loudnessGrid->addWidget(lufs, 2, 1);

    // Without a sample to match, matching is no choice.
    rateFocused->setEnabled(focusedRate.has_value() || rebuilding);
    loudnessFocused->setEnabled(focusedRate.has_value() || rebuilding);
    // Only a replacement with a known rate starts on matching; an import or a rebuild starts on
    // the file's own rate with loudness off.
    const bool matchFirst = replacing && focusedRate.has_value();
    (matchFirst ? rateFocused : rateOwn)->setChecked(true);
    (matchFirst ? loudnessFocused : loudnessOff)->setChecked(true);
    // Neither Value button starts checked, so both boxes start disabled; the toggled connections
    // then keep each box in step with its button.
    rateHz->setEnabled(false);
    lufs->setEnabled(false);
    connect(rateValue, &QRadioButton::toggled, rateHz, &QWidget::setEnabled);
    connect(loudnessValue, &QRadioButton::toggled, lufs, &QWidget::setEnabled);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rateBox);
    layout->addWidget(loudnessBox);
    layout->addWidget(buttons);
}

AudioImportChoice AudioImportDialog::choice() const
{
    AudioImportChoice c;
    // Focused is tested first, then Value; anything else reads as FileOwn, and the same holds for
    // loudness.
    c.rate = rateFocused->isChecked() ? AudioImportChoice::Rate::Focused
             : rateValue->isChecked() ? AudioImportChoice::Rate::Value
                                      : AudioImportChoice::Rate::FileOwn;
    // The spin box values are read even when their Value button is unchecked, so a caller uses
    // them only for Value, as optionsFor does.
    c.rateHz = static_cast<std::uint32_t>(rateHz->value());
    c.loudness = loudnessFocused->isChecked() ? AudioImportChoice::Loudness::Focused
                 : loudnessValue->isChecked() ? AudioImportChoice::Loudness::Value
                                              : AudioImportChoice::Loudness::Off;
    c.lufs = lufs->value();
    return c;
}

} // namespace SBFManager

namespace SBFManager {

void AudioImportDialog::setChoice(const AudioImportChoice& c)
{
    QRadioButton* const rate = c.rate == AudioImportChoice::Rate::Focused ? rateFocused
                               : c.rate == AudioImportChoice::Rate::Value ? rateValue
                                                                          : rateOwn;
    QRadioButton* const loudness = c.loudness == AudioImportChoice::Loudness::Focused ? loudnessFocused
                                   : c.loudness == AudioImportChoice::Loudness::Value ? loudnessValue
                                                                                      : loudnessOff;
    // A disabled match button is not checked, so the button the constructor checked stays;
    // checking an enabled one unchecks the others in its group.
    if (rate->isEnabled())
        rate->setChecked(true);
    if (loudness->isEnabled())
        loudness->setChecked(true);
    // The numbers are set whatever was chosen, so the boxes show the earlier values if Value is
    // picked later.
    rateHz->setValue(static_cast<int>(c.rateHz));
    lufs->setValue(c.lufs);
}

} // namespace SBFManager
