#pragma once

#include <QObject>

class QSocketNotifier;

namespace kenby {

// Turns the signals by which the system asks a program to end (SIGTERM at logout or shutdown,
// SIGHUP when its terminal goes, SIGINT from Ctrl+C) into a Qt signal on the event loop, where
// the program can close as on Exit. A second signal of the same kind ends the program at once,
// so a stuck exit can still be ended. One instance at a time; the old handlers come back when
// it is destroyed.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // False when the handlers could not be installed (the signals then act as before).
    bool isActive() const { return m_notifier != nullptr; }

Q_SIGNALS:
    void received(int signal);

private:
    void readPipe();

    QSocketNotifier* m_notifier = nullptr;
};

} // namespace kenby
