#include "data/PgSchema.h"

#include "data/Collation.h"
#include "data/Schema.h"
#include "data/SearchTable.h"

#include <QChar>
#include <QHash>

#include <cstring>

namespace kenby::PgSchema {

namespace {

// A text as a literal of the server's language.
QString literal(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

void appendPoint(QString& out, char32_t c)
{
    out += QString::fromUcs4(&c, 1);
}

bool isSurrogate(char32_t c)
{
    return c >= 0xD800 && c < 0xE000;
}

// translate() looks each character up from the start of its map, one by one: the letters of
// most names first, and every Latin letter (those that stay as they are too) before the rest,
// so that an accented name is not looked up through the whole map.
const char* const kCommon = " abcdefghijklmnopqrstuvwxyz";
constexpr char32_t kLatinFirst = 0x41, kLatinEnd = 0x250;

struct Map {
    QString from, to;
};

bool inCommon(char32_t c)
{
    return c < 0x80 && std::strchr(kCommon, int(c)) != nullptr;
}

// The map of f over the characters [1, end), the Latin block first.
template <class F> Map mapOf(char32_t end, F&& f, QString* dropped = nullptr)
{
    Map m{QString::fromLatin1(kCommon), QString::fromLatin1(kCommon)};
    const auto add = [&](char32_t c, bool identityToo) {
        if (isSurrogate(c) || inCommon(c))
            return;
        const char32_t to = f(c);
        if (to == 0 && dropped)
            appendPoint(*dropped, c);
        else if (to != 0 && (to != c || identityToo)) {
            appendPoint(m.from, c);
            appendPoint(m.to, to);
        }
    };
    for (char32_t c = kLatinFirst; c < kLatinEnd; ++c)
        add(c, true);
    for (char32_t c = 1; c < end; ++c)
        if (c < kLatinFirst || c >= kLatinEnd)
            add(c, false);
    return m;
}

// Sort keys fold unit by unit over the basic plane; the rest stands as it is.
Map keyFoldMap()
{
    return mapOf(0x10000, [](char32_t c) { return char32_t(Collation::foldedUnit(char16_t(c))); });
}

// The base letters; an accent standing alone is left out (listed last, with nothing to map to).
// A few compatibility ideographs have for base the first half of a character beyond the basic
// plane, which no text of the server can hold: they stay, and kenby_key_units() spells that half.
Map baseMap(QList<QPair<char32_t, char16_t>>* halves)
{
    QString dropped;
    Map m = mapOf(
        0x10000,
        [halves](char32_t c) {
            const char16_t b = Collation::baseUnit(char16_t(c));
            if (isSurrogate(b)) {
                halves->append({c, b});
                return c;
            }
            return char32_t(b);
        },
        &dropped);
    m.from += dropped;
    return m;
}

// Collation::fold() folds whole code points, outside the basic plane too.
Map textFoldMap()
{
    return mapOf(0x110000, [](char32_t c) { return Collation::foldedPoint(c); });
}

} // namespace

QStringList functions()
{
    QList<QPair<char32_t, char16_t>> halves;
    const Map key = keyFoldMap(), base = baseMap(&halves), text = textFoldMap();
    QString halfClass, halfCases;
    for (const auto& [c, half] : halves) {
        appendPoint(halfClass, c);
        halfCases += QStringLiteral(" WHEN %1 THEN %2").arg(quint32(c)).arg(quint32(half));
    }
    // A class that matches nothing when there are none.
    const QString halfPattern = halfClass.isEmpty()
                                    ? QStringLiteral("[^\\x01-\\U0010ffff]")
                                    : QLatin1Char('[') + halfClass + QLatin1Char(']');
    if (halfCases.isEmpty())
        halfCases = QStringLiteral(" WHEN 0 THEN 0");
    return {
        // The units of a key as the embedded file spells them: control characters behind 0x02,
        // a character beyond the basic plane as its two UTF-16 halves of three bytes each.
        QStringLiteral(
            "CREATE OR REPLACE FUNCTION kenby_key_units(t text, base boolean) RETURNS bytea "
            "LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$\n"
            "DECLARE out bytea := ''::bytea; c integer; h integer; l integer;\n"
            "BEGIN\n"
            "  IF t !~ '[\\x01-\\x1f]' AND t !~ '[\\U00010000-\\U0010ffff]' AND NOT (base AND "
            "t ~ %1) THEN\n"
            "    RETURN convert_to(t, 'UTF8');\n"
            "  END IF;\n"
            "  FOR i IN 1 .. char_length(t) LOOP\n"
            "    c := ascii(substr(t, i, 1));\n"
            "    IF base AND chr(c) ~ %1 THEN\n"
            "      h := CASE c%2 END;\n"
            "      out := out || set_byte(set_byte(set_byte('\\x000000'::bytea, 0, 224 | (h >> "
            "12)),"
            " 1, 128 | ((h >> 6) & 63)), 2, 128 | (h & 63));\n"
            "    ELSIF c < 32 THEN\n"
            "      out := out || set_byte(set_byte('\\x0000'::bytea, 0, 2), 1, c + 1);\n"
            "    ELSIF c > 65535 THEN\n"
            "      h := 55296 + ((c - 65536) >> 10);\n"
            "      l := 56320 + ((c - 65536) & 1023);\n"
            "      out := out || set_byte(set_byte(set_byte('\\x000000'::bytea, 0, 224 | (h >> "
            "12)),"
            " 1, 128 | ((h >> 6) & 63)), 2, 128 | (h & 63))\n"
            "                 || set_byte(set_byte(set_byte('\\x000000'::bytea, 0, 224 | (l >> "
            "12)),"
            " 1, 128 | ((l >> 6) & 63)), 2, 128 | (l & 63));\n"
            "    ELSE\n"
            "      out := out || convert_to(chr(c), 'UTF8');\n"
            "    END IF;\n"
            "  END LOOP;\n"
            "  RETURN out;\n"
            "END $$")
            .arg(literal(halfPattern), halfCases),
        // The base letters, 0x01 and the folded text; text that folds to plain ASCII keeps that
        // text alone.
        QStringLiteral(
            "CREATE OR REPLACE FUNCTION kenby_key_full(t text) RETURNS bytea LANGUAGE plpgsql "
            "IMMUTABLE STRICT PARALLEL SAFE AS $$\n"
            "DECLARE s text := rtrim(t, ' '); f text;\n"
            "BEGIN\n"
            "  f := translate(s, %1, %2);\n"
            "  IF f ~ '^[ -\\x7f]*$' THEN\n"
            "    RETURN convert_to(f, 'UTF8');\n"
            "  END IF;\n"
            "  RETURN kenby_key_units(translate(s, %3, %4), true) || '\\x01'::bytea || "
            "kenby_key_units(f, false);\n"
            "END $$")
            .arg(literal(key.from), literal(key.to), literal(base.from), literal(base.to)),
        // Plain ASCII, most of a card file, without the long maps: lower() of the "C" collation
        // folds A-Z alone, whatever the database's locale, in one pass (translate() looks every
        // character up in its map). Not STRICT (a null still gives null), so that the server
        // folds the body into the statement that uses it instead of running it as a little
        // statement of its own for every row.
        QStringLiteral(
            "CREATE OR REPLACE FUNCTION kenby_key(t text) RETURNS bytea LANGUAGE sql IMMUTABLE "
            "PARALLEL SAFE AS $$ SELECT CASE WHEN t ~ '^[ -\\x7f]*$' THEN "
            "decode(replace(rtrim(lower(t COLLATE \"C\"), ' '), '\\', '\\\\'), 'escape') "
            "ELSE kenby_key_full(t) END $$"),
        QStringLiteral(
            "CREATE OR REPLACE FUNCTION kenby_fold(t text) RETURNS text LANGUAGE sql IMMUTABLE "
            "PARALLEL SAFE AS $$ SELECT CASE WHEN t ~ '^[\\x01-\\x7f]*$' THEN "
            "lower(t COLLATE \"C\") ELSE translate(t, %1, %2) END $$")
            .arg(literal(text.from), literal(text.to)),
        QStringLiteral("CREATE OR REPLACE FUNCTION instr(a text, b text) RETURNS integer "
                       "LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT strpos(a, b) $$"),
    };
}

QStringList searchTable()
{
    QStringList columns;
    for (const QString& f : SearchTable::fields())
        columns << f.toLower() + QStringLiteral(" text NOT NULL");
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS peoplesearch (_id bigint PRIMARY KEY, %1)")
            .arg(columns.join(QStringLiteral(", "))),
        // A new or changed person's row is written by the insert or update itself
        // (Database::insertRow, Database::updateRow).
        QStringLiteral("DROP TRIGGER IF EXISTS peoplesearch_write ON people"),
        QStringLiteral("DROP TRIGGER IF EXISTS peoplesearch_update ON people"),
        QStringLiteral("CREATE OR REPLACE FUNCTION kenby_people_search() RETURNS trigger "
                       "LANGUAGE plpgsql AS $$\n"
                       "BEGIN\n"
                       "  DELETE FROM peoplesearch WHERE _id = OLD._id;\n"
                       "  RETURN NULL;\n"
                       "END $$"),
        QStringLiteral("CREATE OR REPLACE TRIGGER peoplesearch_delete AFTER DELETE ON people FOR "
                       "EACH ROW EXECUTE FUNCTION kenby_people_search()"),
    };
}

QString insertWithSearchRow(const QString& insert)
{
    QStringList marks;
    for (int i = 0; i < SearchTable::fields().size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("WITH p AS (%1 RETURNING _id) INSERT INTO peoplesearch SELECT _id, %2 "
                          "FROM p RETURNING _id")
        .arg(insert, marks.join(QStringLiteral(", ")));
}

QString updateWithSearchRow(const QString& update)
{
    QStringList sets;
    for (const QString& f : SearchTable::fields())
        sets << f.toLower() + QStringLiteral(" = ?");
    QString written = update;
    written.replace(QStringLiteral(" RETURNING _version"),
                    QStringLiteral(" RETURNING _id, _version"));
    return QStringLiteral("WITH p AS (%1), s AS (UPDATE peoplesearch SET %2 FROM p WHERE "
                          "peoplesearch._id = p._id) SELECT _version FROM p")
        .arg(written, sets.join(QStringLiteral(", ")));
}

namespace {

// "VALUES (?, ?), (?, ?)": count rows of width marks each.
QString valueRows(int count, int width)
{
    QString row = QStringLiteral("(?");
    for (int i = 1; i < width; ++i)
        row += QStringLiteral(", ?");
    row += QLatin1Char(')');
    QString out = QStringLiteral(" VALUES ");
    out.reserve(out.size() + count * (row.size() + 2));
    for (int i = 0; i < count; ++i) {
        if (i)
            out += QStringLiteral(", ");
        out += row;
    }
    return out;
}

} // namespace

QString reserveIds(const TableDef& table)
{
    // The sequence's name looked up once, not for every id.
    return QStringLiteral("WITH s AS MATERIALIZED (SELECT pg_get_serial_sequence('%1', '_id') AS "
                          "name) SELECT nextval(s.name) FROM s, generate_series(1, ?::integer)")
        .arg(table.name.toLower());
}

const QList<int>& keyedFields(const TableDef& table)
{
    static QHash<const TableDef*, QList<int>> all;
    auto it = all.find(&table);
    if (it == all.end()) {
        QList<int> fields;
        for (int i = 0; i < table.fields.size(); ++i)
            if (Schema::hasSortKey(table, table.fields[i].name))
                fields << i;
        it = all.insert(&table, fields);
    }
    return *it;
}

QString insertRows(const TableDef& table, int count)
{
    QString keys;
    for (int i : keyedFields(table))
        keys += QStringLiteral(", ") + Schema::quoted(Schema::sortKeyColumn(table.fields[i].name));
    return QStringLiteral("INSERT INTO %1 (_id, %2%3)")
               .arg(Schema::quoted(table.name), table.columnList(), keys) +
           valueRows(count, int(table.fields.size() + keyedFields(table).size()) + 1);
}

QString insertSearchRows(int count)
{
    return QStringLiteral("INSERT INTO peoplesearch") +
           valueRows(count, int(SearchTable::fields().size()) + 1);
}

QStringList rowCounts(const QStringList& tables)
{
    QStringList out{
        QStringLiteral("CREATE TABLE IF NOT EXISTS _kenby_counts (name text NOT NULL, delta bigint "
                       "NOT NULL)"),
        // A count reads its own table's entries only, however many another table has left.
        QStringLiteral("CREATE INDEX IF NOT EXISTS _kenby_counts_name ON _kenby_counts (name)"),
        QStringLiteral("CREATE OR REPLACE FUNCTION kenby_count_rows() RETURNS trigger LANGUAGE "
                       "plpgsql AS $$\n"
                       "DECLARE n bigint;\n"
                       "BEGIN\n"
                       "  IF TG_OP = 'TRUNCATE' THEN\n"
                       "    DELETE FROM _kenby_counts WHERE name = TG_TABLE_NAME;\n"
                       "    RETURN NULL;\n"
                       "  ELSIF TG_OP = 'INSERT' THEN\n"
                       "    SELECT count(*) INTO n FROM kenby_added;\n"
                       "  ELSE\n"
                       "    SELECT -count(*) INTO n FROM kenby_removed;\n"
                       "  END IF;\n"
                       "  IF n <> 0 THEN\n"
                       "    INSERT INTO _kenby_counts VALUES (TG_TABLE_NAME, n);\n"
                       "  END IF;\n"
                       "  RETURN NULL;\n"
                       "END $$"),
    };
    for (const QString& table : tables) {
        const QString name = table.toLower();
        // Other stations' writes wait from the lock on until the caller commits, so that a table
        // that kept no count yet is counted exactly once, before its triggers count the rest.
        out << QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(name)
            << QStringLiteral("INSERT INTO _kenby_counts SELECT '%1', count(*) FROM %1 WHERE NOT "
                              "EXISTS (SELECT 1 FROM pg_trigger WHERE tgname = '%1_count_added' "
                              "AND tgrelid = '%1'::regclass)")
                   .arg(name)
            << QStringLiteral("CREATE OR REPLACE TRIGGER %1_count_added AFTER INSERT ON %1 "
                              "REFERENCING NEW TABLE AS kenby_added FOR EACH STATEMENT EXECUTE "
                              "FUNCTION kenby_count_rows()")
                   .arg(name)
            << QStringLiteral("CREATE OR REPLACE TRIGGER %1_count_removed AFTER DELETE ON %1 "
                              "REFERENCING OLD TABLE AS kenby_removed FOR EACH STATEMENT EXECUTE "
                              "FUNCTION kenby_count_rows()")
                   .arg(name)
            << QStringLiteral("CREATE OR REPLACE TRIGGER %1_count_truncated AFTER TRUNCATE ON %1 "
                              "FOR EACH STATEMENT EXECUTE FUNCTION kenby_count_rows()")
                   .arg(name);
    }
    return out;
}

QString keptCountColumns(const QString& table)
{
    const QString from =
        QStringLiteral(" FROM _kenby_counts WHERE name = '%1')").arg(table.toLower());
    return QStringLiteral("(SELECT coalesce(sum(delta), 0)") + from +
           QStringLiteral(", (SELECT count(*) FROM _kenby_counts)");
}

QString foldKeptCount()
{
    return QStringLiteral(
        "WITH gone AS (DELETE FROM _kenby_counts WHERE ctid IN (SELECT ctid FROM _kenby_counts "
        "FOR UPDATE SKIP LOCKED) RETURNING name, delta) INSERT INTO _kenby_counts SELECT name, "
        "sum(delta) FROM gone GROUP BY name");
}

} // namespace kenby::PgSchema
