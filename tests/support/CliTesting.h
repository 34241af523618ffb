#pragma once

#include <QString>
#include <QStringList>

namespace kenby::test {

// What a run of the command-line program printed and how it ended.
struct CliResult {
    int code = -1; // -1 when it crashed or did not end within a minute
    QString out;
    QString err;
};

// The kenby-cli built beside the test.
QString cliPath();

// Runs kenby-cli in dir with args and waits for it to end.
CliResult runCli(const QString& dir, const QStringList& args);

} // namespace kenby::test
