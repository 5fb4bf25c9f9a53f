#include "vellum/plusparse/append_buffer.h"

#include "vellum/plusparse/line_views.h"

#include <algorithm>
#include <cstring>

namespace vellum {

QString AppendBuffer::slice(qsizetype pos, qsizetype len) const { return sharedSlice(m_buf, pos, len); }

bool AppendBuffer::isPrefixOf(QStringView text) const
{
    if (text.size() < m_used) return false;
    return m_used == 0 || std::memcmp(text.data(), m_data, size_t(m_used) * sizeof(QChar)) == 0;
}

void AppendBuffer::clear()
{
    m_buf = QString();
    m_data = nullptr;
    m_used = 0;
}

bool AppendBuffer::append(QStringView more, bool replaceNul)
{
    bool moved = false;
    if (m_used + more.size() > m_buf.size()) {
        const qsizetype capacity = std::max<qsizetype>({256, (m_used + more.size()) * 2});
        QString grown(capacity, Qt::Uninitialized);
        QChar *data = grown.data(); // the new string is not shared yet, so this does not copy
        if (m_used) std::memcpy(data, m_data, size_t(m_used) * sizeof(QChar));
        m_buf = std::move(grown);
        m_data = data;
        moved = true;
    }
    // Past m_used nothing has been handed out, so writing there changes no shared string.
    QChar *to = m_data + m_used;
    if (!more.isEmpty()) std::memcpy(to, more.data(), size_t(more.size()) * sizeof(QChar));
    if (replaceNul)
        for (qsizetype k = 0; k < more.size(); ++k)
            if (to[k].unicode() == 0) to[k] = QChar(0xFFFD);
    m_used += more.size();
    return moved;
}

bool Utf8AppendBuffer::isPrefixOf(QStringView text) const
{
    if (!m_exact || text.size() < m_units) return false;
    const unsigned char *b = reinterpret_cast<const unsigned char *>(m_data);
    qsizetype k = 0;
    for (qsizetype i = 0; i < m_units; ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80) {
            if (k >= m_used || b[k] != u) return false;
            ++k;
            continue;
        }
        char32_t cp = u;
        if (QChar::isHighSurrogate(u) && i + 1 < m_units && QChar::isLowSurrogate(text[i + 1].unicode()))
            cp = QChar::surrogateToUcs4(u, text[++i].unicode());
        unsigned char e[4];
        int n;
        if (cp < 0x800) {
            e[0] = uchar(0xC0 | (cp >> 6));
            e[1] = uchar(0x80 | (cp & 0x3F));
            n = 2;
        } else if (cp < 0x10000) {
            e[0] = uchar(0xE0 | (cp >> 12));
            e[1] = uchar(0x80 | ((cp >> 6) & 0x3F));
            e[2] = uchar(0x80 | (cp & 0x3F));
            n = 3;
        } else {
            e[0] = uchar(0xF0 | (cp >> 18));
            e[1] = uchar(0x80 | ((cp >> 12) & 0x3F));
            e[2] = uchar(0x80 | ((cp >> 6) & 0x3F));
            e[3] = uchar(0x80 | (cp & 0x3F));
            n = 4;
        }
        if (k + n > m_used || std::memcmp(b + k, e, size_t(n)) != 0) return false;
        k += n;
    }
    return k == m_used;
}

void Utf8AppendBuffer::clear()
{
    m_buf = QByteArray();
    m_data = nullptr;
    m_used = 0;
    m_units = 0;
    m_exact = true;
}

bool Utf8AppendBuffer::append(QStringView more, bool replaceNul)
{
    if (more.isEmpty()) return false;
    m_units += more.size();
    // A lone surrogate (a high one at the end waiting for its pair, too) makes the buffer no
    // longer comparable unit by unit: the next text is taken whole.
    for (qsizetype i = 0; i < more.size(); ++i) {
        const char16_t u = more[i].unicode();
        if (!QChar::isSurrogate(u)) continue;
        if (QChar::isHighSurrogate(u) && i + 1 < more.size() && QChar::isLowSurrogate(more[i + 1].unicode())) ++i;
        else m_exact = false;
    }
    QByteArray bytes = encodeText(more);
    if (replaceNul && bytes.contains('\0')) bytes.replace(QByteArray("\0", 1), QByteArray("\xEF\xBF\xBD"));
    bool moved = false;
    if (m_used + bytes.size() > m_buf.size()) {
        const qsizetype capacity = std::max<qsizetype>({256, (m_used + bytes.size()) * 2});
        QByteArray grown(capacity, Qt::Uninitialized);
        char *data = grown.data();
        if (m_used) std::memcpy(data, m_data, size_t(m_used));
        m_buf = std::move(grown);
        m_data = data;
        moved = true;
    }
    // Past m_used nothing has been handed out, so writing there changes no shared string.
    if (!bytes.isEmpty()) std::memcpy(m_data + m_used, bytes.constData(), size_t(bytes.size()));
    m_used += bytes.size();
    return moved;
}

} // namespace vellum
