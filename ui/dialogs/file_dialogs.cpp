#include "file_dialogs.h"

#include "dialog_units.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QTreeView>
#include <QMessageBox>

namespace SBFManager {
namespace {

// Qt's folder dialog refuses a name that does not exist yet ("Directory not
// found"). Choosing where to write, the user may type a new folder's name:
// it is made, inside a folder that exists, and chosen.
class FileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        const QStringList chosen = selectedFiles();
        if (fileMode() == QFileDialog::Directory && acceptMode() == QFileDialog::AcceptSave && chosen.size() == 1) {
            const QFileInfo typed(chosen.front());
            if (!typed.exists() && !typed.isSymLink() && typed.dir().exists() && !typed.fileName().isEmpty()) {
                if (!typed.dir().mkdir(typed.fileName())) {
                    QMessageBox::warning(this, windowTitle(),
                                         tr("Cannot create the folder %1.").arg(QDir::toNativeSeparators(
                                             typed.absoluteFilePath())));
                    return;
                }
            }
        }
        QFileDialog::accept();
    }
};

} // namespace

QFileDialog* makeFileDialog(QWidget* owner, const FileDialogSpec& spec)
{
    auto* dialog = new FileDialog(owner, spec.title);
    dialog->setObjectName(QLatin1String(spec.objectName));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(spec.acceptMode);
    dialog->setFileMode(spec.fileMode);
    if (spec.fileMode == QFileDialog::Directory) {
        dialog->setOption(QFileDialog::ShowDirsOnly);
    } else {
        QStringList filters = spec.nameFilters;
        filters << QCoreApplication::translate("SBFManager::FileDialogs", "All files (*)");
        dialog->setNameFilters(filters);
    }
    if (!spec.defaultSuffix.isEmpty())
        dialog->setDefaultSuffix(spec.defaultSuffix);
    const DialogUnits units(dialog->fontMetrics());
    dialog->resize(units.size(780, 440));
    // Sizes, kinds and dates in full: the name takes what room is left, the
    // other columns as much as their texts need.
    dialog->setViewMode(QFileDialog::Detail);
    if (auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    return dialog;
}

} // namespace SBFManager
