#pragma once
// The window's file dialogs, all set up one way: Qt's own dialog (the same on
// every desktop and under test), wide enough that names, sizes and dates show
// whole.
#include <QFileDialog>
#include <QString>
#include <QStringList>

namespace SBFManager {

struct FileDialogSpec {
    const char* objectName;
    QString title;
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
    QFileDialog::FileMode fileMode = QFileDialog::ExistingFile;
    // Filters before "All files (*)"; none for a folder.
    QStringList nameFilters;
    QString defaultSuffix;
};

// Owned by owner and kept for its life, so that each reopens on its last name.
QFileDialog* makeFileDialog(QWidget* owner, const FileDialogSpec& spec);

} // namespace SBFManager
