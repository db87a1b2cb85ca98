#pragma once
// The small dialog of "Import Audio…" and "Replace with Audio…": the rate and
// loudness the converted sound gets.
#include <QDialog>

#include <cstdint>
#include <optional>

class QDoubleSpinBox;
class QRadioButton;
class QSpinBox;

namespace SBFManager {

struct AudioImportChoice {
    enum class Rate { FileOwn, Focused, Value };
    enum class Loudness { Off, Focused, Value };
    Rate rate = Rate::FileOwn;
    std::uint32_t rateHz = 22050;
    Loudness loudness = Loudness::Off;
    double lufs = -16.0;
};

class AudioImportDialog : public QDialog {
    Q_OBJECT

public:
    // Rebuild: a folder's edited files, each matched to the sample it replaces.
    enum class Purpose { Import, Replace, Rebuild };
    // focusedRate: the selected (or replaced) sample's rate; without one the
    // choices that match it are disabled, except for a rebuild.
    AudioImportDialog(Purpose purpose, std::optional<std::uint32_t> focusedRate, QWidget* parent = nullptr);

    AudioImportChoice choice() const;
    // Shows an earlier choice; a match the dialog cannot offer keeps the default.
    void setChoice(const AudioImportChoice& choice);

    QRadioButton* rateOwn = nullptr;
    QRadioButton* rateFocused = nullptr;
    QRadioButton* rateValue = nullptr;
    QSpinBox* rateHz = nullptr;
    QRadioButton* loudnessOff = nullptr;
    QRadioButton* loudnessFocused = nullptr;
    QRadioButton* loudnessValue = nullptr;
    QDoubleSpinBox* lufs = nullptr;
};

} // namespace SBFManager
