#include "widgets/PrinterSetup.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

namespace kenby {

namespace {

QPrinter* g_printer = nullptr;

// A printer outliving the application would be destroyed after the print system is gone.
void releasePrinter()
{
    delete g_printer;
    g_printer = nullptr;
}

} // namespace

QPrinter& PrinterSetup::printer()
{
    if (!g_printer) {
        g_printer = new QPrinter(QPrinter::HighResolution);
        qAddPostRoutine(releasePrinter);
    }
    return *g_printer;
}

bool PrinterSetup::run(QWidget* parent)
{
    QPrintDialog dialog(&printer(), parent);
    dialog.setWindowTitle(QStringLiteral("Print Setup"));
    // Setting up prints nothing: no page range or copies, and the button says so.
    dialog.setOptions(QAbstractPrintDialog::PrintDialogOptions());
    for (QDialogButtonBox* box : dialog.findChildren<QDialogButtonBox*>())
        if (QPushButton* ok = box->button(QDialogButtonBox::Ok))
            ok->setText(QStringLiteral("OK"));
    return dialog.exec() == QDialog::Accepted;
}

} // namespace kenby
