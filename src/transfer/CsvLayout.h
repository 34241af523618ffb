#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace kenby {

// The header line of a file that another contact program (or Kenby itself) exported, read by
// column name: which columns fill which fields, and the columns it adds after the file's own
// where one field needs several columns, or one column several fields (a phone by its label,
// three birth date columns, the general notes with every value that has no field).
class CsvLayout {
public:
    // A target field ("PEO:LastName") filled from a column (an index into the file's columns
    // followed by the added ones) read by a picture ("@S1000", "@d2").
    struct Proposal {
        QString target;
        int column = -1;
    };

    // An unknown header gives a layout that recognised() nothing.
    static CsvLayout recognise(const QStringList& header);

    bool recognised() const { return m_kind != Kind::None; }
    // "Outlook (desktop)", "Google Contacts", "Thunderbird", "Kenby", ...
    const QString& program() const { return m_program; }
    const QStringList& header() const { return m_header; }
    // The names of the added columns, in order after the file's own.
    const QStringList& addedColumns() const { return m_added; }
    const QList<Proposal>& proposals() const { return m_proposals; }
    // The picture each column is read by (all columns, the added ones included).
    QString picture(int column) const;

    // Cleans a record's cells in place (the first of several values, a marker dropped, a date
    // written as @d2 reads it, a state as its code) and appends the added columns' values.
    // assigned holds, for each column (file and added), whether some field takes it: the
    // general notes gather, under their labels, the values of the columns nobody takes and
    // whatever a cell held beyond the value its field takes.
    void prepare(QStringList& cells, const QList<bool>& assigned) const;

private:
    enum class Kind { None, Outlook, Google, Thunderbird, Kenby };
    enum class Clean { Plain, DateText, State, Initial, Multi };
    struct Direct {
        int column;
        QString target;
        Clean clean;
    };

    int column(const QString& name) const;
    QString cell(const QStringList& cells, const QString& name) const;
    void addColumn(const QString& title);
    // A value a program writes in a column whatever the person (Outlook's "Normal" priority).
    bool isFiller(int column, const QString& value) const;
    // A display name column that only repeats the name's parts.
    bool isDisplayName(int column, const QList<QStringList>& values) const;
    // The added columns' values by field title, from every value of every cell; what has no
    // place goes to notes.
    void derive(const QList<QStringList>& values, QHash<QString, QString>& out,
                QStringList& notes) const;

    Kind m_kind = Kind::None;
    QString m_program;
    QStringList m_header;
    QHash<QString, int> m_index; // lower-case column name to its first column
    QList<Direct> m_direct;
    QStringList m_added;        // names of the added columns
    QStringList m_addedTargets; // the field title each added column fills
    QList<bool> m_consumed;     // file columns read by the added columns
    QList<Proposal> m_proposals;
    QHash<int, QString> m_pictures;
};

} // namespace kenby
