#pragma once
// Asks for the rate a sample should play at, with a preview at that rate.
#include <QDialog>

#include <cstdint>
#include <functional>

class QSpinBox;

namespace SBFManager {

class SetRateDialog : public QDialog {
    Q_OBJECT
public:
    using Preview = std::function<void(std::uint32_t rate)>;
    SetRateDialog(const QString& sampleName, std::uint32_t currentRate, Preview preview, QWidget* parent = nullptr);

    std::uint32_t rate() const;
    void setRate(std::uint32_t rate);

private:
    QSpinBox* rateBox_;
};

} // namespace SBFManager
