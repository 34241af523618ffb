#pragma once

#include "data/Duplicates.h"

#include <QAbstractTableModel>
#include <QHash>

namespace kenby {

class Database;

// The pairs found, as a table: score, each person's name and company, the reasons. It holds the
// pairs' ids only and reads the two people of a row when the row is shown, keeping what it read
// of the last few hundred people.
class DuplicatePairsModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ScoreColumn, FirstName, FirstCompany, SecondName, SecondCompany, ReasonColumn };

    explicit DuplicatePairsModel(Database& db, QObject* parent = nullptr);

    void setPairs(QList<Duplicates::Candidate> pairs);
    const Duplicates::Candidate* pair(int row) const;
    // Takes away one pair, or every pair a person is in (the person was merged away).
    void removePair(int row);
    void removePerson(qint64 id);
    // A person was written: its rows show it as it is now.
    void refreshPerson(qint64 id);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    struct Shown {
        QString name;
        QString company;
    };
    const Shown& shown(qint64 id) const;

    Database& m_db;
    QList<Duplicates::Candidate> m_pairs;
    mutable QHash<qint64, Shown> m_shown;
};

} // namespace kenby
