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

bool extendsText(const QString &text, const QString &last)
{
    if (text.size() < last.size()) return false;
    if (text.constData() == last.constData() && text.data_ptr().d == last.data_ptr().d) return true;
    return last.isEmpty() || std::memcmp(text.constData(), last.constData(), size_t(last.size()) * sizeof(QChar)) == 0;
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
    bool lone = false;
    QByteArray bytes = encodeTextChecked(more, &lone);
    if (lone) m_exact = false;
    if (replaceNul && std::memchr(bytes.constData(), 0, size_t(bytes.size())))
        bytes.replace(QByteArray("\0", 1), QByteArray("\xEF\xBF\xBD"));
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
