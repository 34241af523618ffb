#pragma once

#include <QString>

namespace kenby {

// Cuts a value to a field's width and drops trailing spaces (fields are blind to them). Widths
// count UTF-16 units, as the stored fields do; a cut never splits a character (a surrogate pair,
// a letter and its accents, an emoji sequence), so it may end a little short of the width.
QString fitText(const QString& value, int width);
// The value cut to at most width units at a character boundary, spaces kept.
QString cutText(const QString& value, int width);
// The last character boundary at or before end.
qsizetype characterBoundary(const QString& value, qsizetype end);
// The value without its trailing spaces (other white space is kept).
QString withoutTrailingSpaces(const QString& value);

// A fixed-width text field: never longer than N characters, never with trailing spaces.
// Leading spaces are kept; comparisons therefore ignore trailing spaces by construction.
template <int N> class Text {
public:
    static constexpr int width = N;

    Text() = default;
    Text(const QString& value) // NOLINT(google-explicit-constructor): fields are assigned text
        : m_value(fitText(value, N))
    {
    }
    Text(const char* value)
        : m_value(fitText(QString::fromUtf8(value), N))
    {
    }
    Text& operator=(const QString& value)
    {
        m_value = fitText(value, N);
        return *this;
    }
    Text& operator=(const char* value) { return *this = QString::fromUtf8(value); }
    operator const QString&() const { return m_value; } // NOLINT(google-explicit-constructor)
    const QString& str() const { return m_value; }
    bool isEmpty() const { return m_value.isEmpty(); }
    void clear() { m_value.clear(); }
    bool operator==(const Text& other) const { return m_value == other.m_value; }
    bool operator==(const QString& other) const { return m_value == fitText(other, N); }
    bool operator==(const char* other) const { return *this == QString::fromUtf8(other); }

private:
    QString m_value;
};

// A memo: variable text capped at N characters; trailing spaces are kept (it is free text).
template <int N> class MemoText {
public:
    static constexpr int width = N;

    MemoText() = default;
    MemoText(const QString& value)
        : m_value(cutText(value, N))
    {
    }
    MemoText& operator=(const QString& value)
    {
        m_value = cutText(value, N);
        return *this;
    }
    operator const QString&() const { return m_value; }
    const QString& str() const { return m_value; }
    bool isEmpty() const { return m_value.isEmpty(); }
    void clear() { m_value.clear(); }
    bool operator==(const MemoText& other) const { return m_value == other.m_value; }

private:
    QString m_value;
};

} // namespace kenby
