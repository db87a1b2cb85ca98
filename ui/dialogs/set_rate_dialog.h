#pragma once
// Asks for the rate a sample should play at, with a preview at that rate.
// The Preview button stays down while the preview plays, and the preview
// stops with the dialog: the window's own Play button is out of reach then.
#include <QDialog>

#include <cstdint>
#include <functional>

class QSpinBox;

namespace SBFManager {

class SetRateDialog : public QDialog {
    Q_OBJECT
public:
    struct Preview {
        std::function<void(std::uint32_t rate)> play;
        // Whether the preview is still heard.
        std::function<bool()> playing;
        std::function<void()> stop;
    };
    SetRateDialog(const QString& sampleName, std::uint32_t currentRate, Preview preview, QWidget* parent = nullptr);
    ~SetRateDialog() override;

    std::uint32_t rate() const;
    void setRate(std::uint32_t rate);

private:
    QSpinBox* rateBox_;
    // Stops the preview if it still plays.
    std::function<void()> stopPreview_;
};

} // namespace SBFManager
