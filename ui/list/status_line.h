#pragma once
// The window's status bar: the archive's totals (samples, duration, file
// size), the selection's, and the last result (an export, a save, the undo
// step done). It also shows the status tips of the window's controls.
#include <QStatusBar>
#include <QString>

#include <cstdint>
#include <vector>

class QLabel;

namespace SBFManager {

class ArchiveDocument;

class StatusLine : public QStatusBar {
    Q_OBJECT

public:
    // Watches window for the status tips of its controls.
    StatusLine(const ArchiveDocument& document, QWidget* window, QWidget* parent = nullptr);

    // The totals of the rows selected (archive rows), none for an empty selection.
    void showSelection(const std::vector<std::uint32_t>& rows);
    void showResult(const QString& text);

    // What each part reads now (the totals brought up to date first).
    QString totalsText();
    QString selectionText() const;
    QString resultText() const;

    // "m:ss.mmm", or "h:mm:ss.mmm" from an hour on.
    static QString durationText(double seconds);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Totals are read again once per change of the rows, after the edit is
    // whole: a pass over plain integers, never over cell texts.
    void totalsChanged();
    void refreshTotals();
    void followUndoSteps();

    const ArchiveDocument& document_;
    QLabel* result_;
    QLabel* selection_;
    QLabel* totals_;
    bool totalsStale_ = true;
    int undoIndex_ = 0;
};

} // namespace SBFManager
