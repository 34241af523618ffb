#pragma once

#include "platform/ReportDefinition.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QTemporaryFile;

namespace kenby {

// The finished pages of a report, for the preview and for printing. A long report's pages are
// spooled to a temporary file as they are finished, each packed and compressed, with only their
// offsets kept in memory; the few pages last read are kept decoded, so that paging back and forth
// reads nothing twice. The pages are those of the run: a later change of the data file does not
// change a report already prepared.
//
//   ReportPages pages = ReportPages::spooled();
//   job->setPageSink([&](ReportPage&& p) { pages.append(p); });
//   ... pages.page(3) ...
class ReportPages {
public:
    // Pages held in memory, for a few pages built by hand (tests, small previews).
    explicit ReportPages(QList<ReportPage> pages = {});
    // An empty spool; append() adds to it.
    static ReportPages spooled();
    ReportPages(ReportPages&&) noexcept;
    ReportPages& operator=(ReportPages&&) noexcept;
    ~ReportPages();

    // False, with error() telling why, when the page could not be kept (the disk is full). The
    // pages appended before stay readable.
    bool append(const ReportPage& page);
    int count() const;
    // Page number n (from 1); empty when n is out of range or the spool cannot be read back.
    std::optional<ReportPage> page(int number) const;
    const QString& error() const { return m_error; }

    // The bytes the spool holds on disk (0 in memory).
    qint64 spooledBytes() const;

private:
    struct Spool;
    QList<ReportPage> m_memory;
    std::unique_ptr<Spool> m_spool;
    mutable QString m_error;
};

} // namespace kenby
