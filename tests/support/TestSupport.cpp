#include "TestSupport.h"

#include <QDir>

namespace kenby::test {

QString fixture(const QString& name)
{
    return QDir(qEnvironmentVariable("TESTFIXTURES")).filePath(name);
}

TestContext::TestContext()
    : m_clock(Dates::fromMdy(6, 15, 2026), Times::fromHms(10, 0))
    , m_ini(std::make_unique<ProfileFile>(m_dir.filePath(QStringLiteral("Kenby.INI"))))
{
    m_ini->load();
    auto opened = Database::open(m_dir.filePath(QStringLiteral("Kenby.tps")));
    Q_ASSERT_X(opened.db, "TestContext", qPrintable(opened.error));
    m_db = std::move(opened.db);
    m_context.reset(new AppContext{*m_db, *m_ini, m_prompter, m_files, m_clock, Globals{}});
    m_context->starter = &m_starter;
}

TestContext::~TestContext() = default;

} // namespace kenby::test
