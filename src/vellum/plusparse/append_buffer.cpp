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

} // namespace vellum
