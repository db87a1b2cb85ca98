#pragma once
// Search across the folder: the filters of sbftool search, the matching
// samples with their archive, and Play and Open.
#include "sample_refs_dialog.h"

#include "workspace_index.h"

#include <optional>

class QLabel;
class QLineEdit;

namespace SBFManager {

class FolderSearchDialog : public SampleRefsDialog {
    Q_OBJECT

public:
    explicit FolderSearchDialog(QWidget* parent = nullptr);

    // The query the filters describe; nullopt (and the reason shown) when
    // one of them cannot be read.
    std::optional<sbf::workspace::SearchQuery> query();
    // Runs the search the filters describe.
    void search();

protected:
    void refresh() override { search(); }

private:
    QLineEdit* field(const char* name, const QString& accessibleName);

    QLineEdit* label_ = nullptr;
    QLineEdit* tag_ = nullptr;
    QLineEdit* durationLow_ = nullptr;
    QLineEdit* durationHigh_ = nullptr;
    QLineEdit* rate_ = nullptr;
    QLineEdit* loudnessLow_ = nullptr;
    QLineEdit* loudnessHigh_ = nullptr;
    QLineEdit* peakLow_ = nullptr;
    QLineEdit* peakHigh_ = nullptr;
    QLineEdit* sha256_ = nullptr;
    QLabel* status_ = nullptr;
};

} // namespace SBFManager
