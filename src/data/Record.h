#pragma once

#include "platform/DateTime.h"
#include "platform/Text.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

namespace kenby {

enum class FieldType { Text, Memo, Long, Short, UShort, DateType, TimeType, Decimal };

struct FieldInfo {
    QString name; // without the table prefix: "LastName"
    FieldType type = FieldType::Text;
    int width = 0; // characters for text and memos, digits for decimals, 0 otherwise

    bool isText() const { return type == FieldType::Text || type == FieldType::Memo; }
};

// Field access of one record type, in record order; built once per type.
template <class R> struct FieldAccess {
    FieldInfo info;
    std::function<QVariant(const R&)> get;
    std::function<void(R&, const QVariant&)> set;
    // The value without a QVariant, for the engine's binding and an import's filling of a
    // record's many fields: text and setText for a text or memo field (empty otherwise), number
    // for any other.
    std::function<const QString&(const R&)> text;
    std::function<void(R&, const QString&)> setText;
    std::function<qint64(const R&)> number;
};

template <class R> class FieldListBuilder {
public:
    template <int N> void operator()(const char* name, Text<N> R::*m)
    {
        add(
            name, FieldType::Text, N, [m](const R& r) { return QVariant((r.*m).str()); },
            [m](R& r, const QVariant& v) { r.*m = v.toString(); });
        fields.last().text = [m](const R& r) -> const QString& { return (r.*m).str(); };
        fields.last().setText = [m](R& r, const QString& v) { r.*m = v; };
    }
    template <int N> void operator()(const char* name, MemoText<N> R::*m)
    {
        add(
            name, FieldType::Memo, N, [m](const R& r) { return QVariant((r.*m).str()); },
            [m](R& r, const QVariant& v) { r.*m = v.toString(); });
        fields.last().text = [m](const R& r) -> const QString& { return (r.*m).str(); };
        fields.last().setText = [m](R& r, const QString& v) { r.*m = v; };
    }
    template <class I> void operator()(const char* name, I R::*m, FieldType type, int width = 0)
    {
        add(
            name, type, width, [m](const R& r) { return QVariant(qint64(r.*m)); },
            [m](R& r, const QVariant& v) { r.*m = I(v.toLongLong()); });
        fields.last().number = [m](const R& r) { return qint64(r.*m); };
    }

    QList<FieldAccess<R>> fields;

private:
    void add(const char* name, FieldType type, int width, std::function<QVariant(const R&)> get,
             std::function<void(R&, const QVariant&)> set)
    {
        fields.append(
            {{QString::fromLatin1(name), type, width}, std::move(get), std::move(set), {}, {}, {}});
    }
};

// The engine's bookkeeping of a stored record: its row and the version it was read at.
struct RecordPosition {
    qint64 id = 0;      // 0: not stored yet
    qint64 version = 0; // raised on every write; tells a change made elsewhere apart
};

} // namespace kenby
