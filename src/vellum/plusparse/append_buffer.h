#pragma once
// A text that only grows, stored so that strings cut from it share its memory and stay valid
// while it grows: new text goes into free space past the end, and a full buffer moves to one
// twice as large (the strings cut before keep the old one alive).
#include <QString>
#include <QStringView>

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

} // namespace vellum
