#pragma once
// One undoable edit: what it does and how it is taken back, as two actions
// over the window's list and model. The step runs its edit when pushed.
#include <QUndoCommand>

#include <functional>
#include <utility>

namespace SBFManager {

class EditStep : public QUndoCommand {
public:
    EditStep(const QString& text, std::function<void()> doIt, std::function<void()> undoIt)
        : doIt_(std::move(doIt)), undoIt_(std::move(undoIt))
    {
        setText(text);
    }
    void redo() override { doIt_(); }
    void undo() override { undoIt_(); }

private:
    std::function<void()> doIt_;
    std::function<void()> undoIt_;
};

} // namespace SBFManager
