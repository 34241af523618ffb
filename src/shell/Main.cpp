#include "shell/Main.h"

#include "context/AppContext.h"
#include "shell/Session.h"

#include <QMdiArea>
#include <QMenuBar>

namespace kenby {

Main::Main(AppContext& context, QWidget* parent)
    : QMainWindow(parent)
    , m_context(context)
    , m_area(new QMdiArea(this)) {
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(QStringLiteral("Kenby"));
    setCentralWidget(m_area);
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* exit = file->addAction(QStringLiteral("E&xit\t(Alt F4)"));
    connect(exit, &QAction::triggered, this, &QWidget::close);
    resize(800, 500);
}

void Main::open() {
    Session::frameOpening(m_context);
    show();
}

} // namespace kenby
