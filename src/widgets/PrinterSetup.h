#pragma once

class QPrinter;
class QWidget;

namespace kenby {

// The one printer of the run: the print set-up changes it and every report prints on it, so a
// printer chosen once stays chosen until the program ends.
class PrinterSetup {
public:
    // Created on first use (the application must exist); released when the application ends.
    static QPrinter& printer();
    // The printer set-up dialog over `parent`: printer, paper and orientation. True when accepted.
    static bool run(QWidget* parent);
};

} // namespace kenby
