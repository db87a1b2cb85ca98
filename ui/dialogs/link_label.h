#pragma once
// A label showing one web address as a link. It takes the keyboard focus as a
// whole, so Tab passes it in one step, and Enter or Space opens the link.
#include <QLabel>

namespace SBFManager {

class LinkLabel : public QLabel {
    Q_OBJECT

public:
    LinkLabel(const QString& address, QWidget* parent);

protected:
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString address_;
};

} // namespace SBFManager
