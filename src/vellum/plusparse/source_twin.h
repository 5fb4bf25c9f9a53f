#pragma once
// The UTF-16 text that a parse's UTF-8 bytes were encoded from. While a parse of a QString
// runs, the strings the tree takes from stretches of the bytes (link destinations, code,
// formulas) are stretches of that text instead of decoded copies: no allocation, and the
// tree shares the caller's string. Internal to vellum/plusparse.
#include "vellum/plusparse/utf8_view.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace vellum {

class SourceTwin {
public:
    // `bytes` is encodeText(text), unchanged.
    SourceTwin(const QString &text, const QByteArray &bytes);
    // The units v encodes: a stretch of the text when v lies in the bytes, else decoded.
    QString of(Utf8View v) const;
    // The parse rewrote the bytes [a, b) (joined a paragraph's lines in place): the bytes near
    // them no longer tell how many units stand before a place, so stretches there are decoded.
    void rewrote(const char *a, const char *b) const;

private:
    qsizetype unitAt(qsizetype byte) const;

    QString m_text;
    const char *m_base;
    qsizetype m_size;
    bool m_ascii = true; // bytes and units line up one for one
    // Unless they do, how many more bytes than units lie before every 256th byte (the rest are
    // counted from there; four bytes for every 1 KB of a text the tree shares), and whether the
    // 256 bytes from there hold a character of more than one byte. None for a text of 4 GB and
    // more, whose stretches are decoded.
    std::vector<quint32> m_behind;
    std::vector<bool> m_wide;
    // The 256 bytes from there hold a rewritten byte (see rewrote); empty while none does.
    mutable std::vector<quint8> m_stale;
};

// The twin of the parse running on this thread, none outside one.
const SourceTwin *currentTwin();
class TwinScope {
public:
    explicit TwinScope(const SourceTwin *twin);
    ~TwinScope();
    TwinScope(const TwinScope &) = delete;
    TwinScope &operator=(const TwinScope &) = delete;

private:
    const SourceTwin *m_before;
};

// v as a string: a stretch of the running parse's text when it can be, else decoded.
inline QString stringOf(Utf8View v)
{
    const SourceTwin *t = currentTwin();
    return t ? t->of(v) : v.toString();
}

} // namespace vellum
