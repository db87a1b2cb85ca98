#pragma once
// The box above the sample list that filters it. Escape empties it, and
// from an empty box returns to the list.
#include <QLineEdit>

namespace SBFManager {

class FilterBox : public QLineEdit {
    Q_OBJECT

public:
    explicit FilterBox(QWidget* parent = nullptr);

signals:
    // Escape in an empty box, or Down: the user is done with it.
    void leaveRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace SBFManager
