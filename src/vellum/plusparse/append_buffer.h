#pragma once
// A text that only grows, stored so that strings cut from it share its memory and stay valid
// while it grows: new text goes into free space past the end, and a full buffer moves to one
// twice as large (the strings cut before keep the old one alive).
#include <QByteArray>
#include <QString>
#include <QStringView>

#include "vellum/plusparse/utf8_view.h"

namespace vellum {

class AppendBuffer {
public:
    QStringView view() const { return QStringView(m_data, m_used); }
    qsizetype size() const { return m_used; }
    // The buffer's storage as a string: the owner to cut shared strings from.
    const QString &owner() const { return m_buf; }
    QString slice(qsizetype pos, qsizetype len) const;
    // Whether text starts with this buffer's text.
    bool isPrefixOf(QStringView text) const;
    void clear();
    // Appends, turning NUL into U+FFFD when asked; true when the text moved to new storage.
    bool append(QStringView more, bool replaceNul = false);

private:
    QString m_buf;
    QChar *m_data = nullptr;
    qsizetype m_used = 0;
};

// Whether text starts with last: at once when it extends last in the same buffer (a string
// never changes a buffer that another string shares), else by comparing.
bool extendsText(const QString &text, const QString &last);

// The same for a text given as UTF-16 and kept as UTF-8, the form the parser reads.
class Utf8AppendBuffer {
public:
    Utf8View view() const { return Utf8View(m_data, m_used); }
    qsizetype size() const { return m_used; }
    // The UTF-16 units appended so far.
    qsizetype units() const { return m_units; }
    const QByteArray &owner() const { return m_buf; }
    // Whether every unit appended so far has an encoding of its own (no lone surrogate): only
    // then does a text that starts with those units extend this one.
    bool exact() const { return m_exact; }
    void clear();
    // Appends the encoding of more, turning NUL into U+FFFD when asked; true when the text
    // moved to new storage.
    bool append(QStringView more, bool replaceNul = false);

private:
    QByteArray m_buf;
    char *m_data = nullptr;
    qsizetype m_used = 0;
    qsizetype m_units = 0;
    bool m_exact = true;
};

} // namespace vellum
