#include "TestSupport.h"

#include <QDir>

namespace kenby::test {

QString fixture(const QString& name) {
    return QDir(qEnvironmentVariable("TESTFIXTURES")).filePath(name);
}

} // namespace kenby::test
