#pragma once
// Properties: the selected sample's format fields, frames, duration, peak,
// loudness and SHA-256 in one window beside the list, every field selectable
// for copying. It reads everything from the document each time it changes:
// it holds no value of its own.
#include <QDialog>

#include <cstdint>
#include <functional>
#include <optional>

class QFormLayout;
class QLineEdit;

namespace SBFManager {

class ArchiveDocument;
class SampleMeasures;

class PropertiesPane : public QDialog {
    Q_OBJECT

public:
    enum Field {
        SampleField,
        TagField,
        FormatField,
        RateField,
        ChannelsField,
        BitsField,
        BlockAlignField,
        ByteRateField,
        FramesField,
        DurationField,
        PeakField,
        LoudnessField,
        Sha256Field,
        FieldCount
    };

    // selectedRow: the one row the user sees selected, if any.
    PropertiesPane(const ArchiveDocument& document, SampleMeasures& measures,
                   std::function<std::optional<std::uint32_t>()> selectedRow, QWidget* parent);

    QString fieldText(Field field) const;

    // Reads the selected sample again; nothing while the pane is hidden.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showLevels(std::uint32_t row);

    const ArchiveDocument& document_;
    SampleMeasures& measures_;
    std::function<std::optional<std::uint32_t>()> selectedRow_;
    QLineEdit* fields_[FieldCount] = {};
};

} // namespace SBFManager
