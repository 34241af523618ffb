/*
 * Turns a file request into a modal file dialog over the active window and returns the chosen
 * path.
 */
#include "widgets/GuiFileChooser.h"

#include <QApplication>
#include <QFileDialog>

namespace kenby {

QString GuiFileChooser::choose(const FileRequest& request)
{
    QFileDialog dialog(QApplication::activeWindow(), request.title, request.startPath);
    dialog.setNameFilters(request.filters);
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    if (request.save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // The request asks for a confirmation while Qt's option turns one off, hence the negation.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    }
    // An empty string tells the caller that nothing was chosen, as after Cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

} // namespace kenby
