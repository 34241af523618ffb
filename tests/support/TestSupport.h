#pragma once

#include <QString>

namespace kenby::test {

// Path of a small file under tests/fixtures.
QString fixture(const QString& name);

} // namespace kenby::test
