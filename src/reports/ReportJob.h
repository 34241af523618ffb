#pragma once

#include "platform/ReportPaginator.h"

#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>

namespace kenby {

struct AppContext;
class Database;
class Query;

// One run of one of the fourteen reports, without windows: its selection is fixed when it is
// created (the chosen list, category and person are copied then, so a later choice cannot change
// a run under way), and its records are read and paginated in steps.
class ReportJob {
public:
    // The selection values a run copies when it starts.
    struct Selection {
        QString listName;
        QString category;
        qint32 person = 0;
        int nudgeRight = 0;
        int nudgeDown = 0;
    };

    // Null for an unknown procedure.
    static std::unique_ptr<ReportJob> create(const QString& procedure, AppContext& ctx);
    static std::unique_ptr<ReportJob> create(const QString& procedure, Database& db,
                                             const Selection& selection, int today);
    ~ReportJob();
    ReportJob(const ReportJob&) = delete;
    ReportJob& operator=(const ReportJob&) = delete;

    const QString& procedure() const { return m_procedure; }
    const ReportDefinition& definition() const { return m_paginator.definition(); }

    // Counts the records and starts reading. False with the engine's text on a failure.
    bool start();
    // Reads and lays out up to n more records; returns how many it read.
    int step(int n);
    bool done() const { return m_done; }
    bool failed() const { return !m_error.isEmpty(); }
    const QString& error() const { return m_error; }
    qint64 total() const { return m_total; }
    int records() const { return m_paginator.records(); }
    // Runs the rest at once (the command-line program, tests).
    bool runToEnd();
    // Each page as soon as it is finished, instead of the job keeping them all (a preview's
    // spool, a PDF written while the records are read).
    void setPageSink(ReportPaginator::PageSink sink) { m_paginator.setPageSink(std::move(sink)); }
    int pageCount() const { return m_paginator.pageCount(); }
    QList<ReportPage> takePages() { return m_paginator.takePages(); }
    const QList<ReportPage>& pages() const { return m_paginator.pages(); }

private:
    ReportJob(const QString& procedure, Database& db, ReportDefinition definition);

    QString m_procedure;
    Database& m_db;
    ReportPaginator m_paginator;
    QString m_from;  // FROM ... JOIN ...
    QString m_where; // without "WHERE"; empty for all
    QVariantList m_binds;
    QString m_order;
    bool m_empty = false;  // the selection can match nothing (a blank list name)
    QStringList m_columns; // SQL expressions, in the order of m_names
    QStringList m_names;   // the values they fill
    std::function<void(ReportValues&)> m_locals; // fields a report composes itself
    std::unique_ptr<Query> m_query;
    qint64 m_total = 0;
    bool m_done = false;
    QString m_error;
};

} // namespace kenby
