#pragma once
// Tools > Find Duplicates: groups of samples in the folder whose audio is
// identical, with the bytes the extra copies cost, and Play and Open.
#include "sample_refs_dialog.h"

class QLabel;

namespace SBFManager {

class DuplicatesDialog : public SampleRefsDialog {
    Q_OBJECT

public:
    explicit DuplicatesDialog(QWidget* parent = nullptr);

protected:
    void refresh() override;

private:
    QLabel* status_ = nullptr;
};

} // namespace SBFManager
