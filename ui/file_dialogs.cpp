/*
 * Builds a Qt-drawn (not native) QFileDialog from a FileDialogSpec; it is parented to owner, so it
 * is deleted with that widget unless the caller deletes it first.
 */
#include "file_dialogs.h"

#include "dialog_units.h"

#include <QCoreApplication>

namespace SBFManager {

QFileDialog* makeFileDialog(QWidget* owner, const FileDialogSpec& spec)
{
    auto* dialog = new QFileDialog(owner, spec.title);
    dialog->setObjectName(QLatin1String(spec.objectName));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(spec.acceptMode);
    dialog->setFileMode(spec.fileMode);
    if (spec.fileMode == QFileDialog::Directory) {
        dialog->setOption(QFileDialog::ShowDirsOnly);
    } else {
        // File modes always get a translated "All files (*)" after the spec's own filters, so any
        // file can still be picked.
        QStringList filters = spec.nameFilters;
        filters << QCoreApplication::translate("SBFManager::FileDialogs", "All files (*)");
        dialog->setNameFilters(filters);
    }
    if (!spec.defaultSuffix.isEmpty())
        dialog->setDefaultSuffix(spec.defaultSuffix);
    const DialogUnits units(dialog->fontMetrics());
    dialog->resize(units.size(780, 440));
    return dialog;
}

} // namespace SBFManager
