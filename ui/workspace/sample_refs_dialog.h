#pragma once
// What the folder's search and duplicates dialogs share: the index they ask,
// and the Play and Open requests their rows send to the window.
#include "workspace_indexer.h"

#include <QDialog>

#include <cstdint>
#include <memory>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace SBFManager {

class SampleRefsDialog : public QDialog {
    Q_OBJECT

public:
    explicit SampleRefsDialog(QWidget* parent = nullptr);

    // The index to ask; null while the folder has none usable.
    void setIndexed(std::shared_ptr<IndexedFolder> indexed);

signals:
    // A sample of the folder: its archive's full path and its index there.
    void playRequested(const QString& archivePath, std::uint32_t index);
    void openRequested(const QString& archivePath, std::uint32_t index);

protected:
    // Fills the results again from the index.
    virtual void refresh() = 0;
    // A row naming a sample: its archive relative to the folder and index.
    static void setSampleRef(QTreeWidgetItem& item, const std::string& archive, std::uint32_t index);

    std::shared_ptr<IndexedFolder> indexed_;
    QTreeWidget* results_ = nullptr;
    QPushButton* play_ = nullptr;
    QPushButton* open_ = nullptr;

private:
    void request(bool open);
    void updateButtons();
};

} // namespace SBFManager
