#pragma once
// Tools > Compare: how one archive differs from another, sample by sample
// (added, removed, changed, moved), each row playable on both sides.
#include "archive_diff.h"

#include <QDialog>

#include <cstdint>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace SBFManager {

class CompareDialog : public QDialog {
    Q_OBJECT

public:
    explicit CompareDialog(QWidget* parent = nullptr);

    void setDifferences(const QString& pathA, const QString& pathB,
                        const std::vector<sbf::SampleDifference>& differences);

signals:
    void playRequested(const QString& archivePath, std::uint32_t index);

private:
    void play(bool sideB);
    void updateButtons();

    QString pathA_, pathB_;
    QLabel* names_ = nullptr;
    QTreeWidget* results_ = nullptr;
    QPushButton* playA_ = nullptr;
    QPushButton* playB_ = nullptr;
};

} // namespace SBFManager
