#include "tesk_latex/source/source_text.h"

namespace tesk::latex {

SourceText::SourceText(const QString &input) : m_input(input)
{
    QString lines;
    if (!input.contains(QLatin1Char('\r'))) {
        lines = input;
    } else {
        const int n = int(input.size());
        lines.reserve(n);
        for (int i = 0; i < n; ++i) {
            const QChar c = input[i];
            if (c != QLatin1Char('\r')) { lines.append(c); continue; }
            lines.append(QLatin1Char('\n'));
            if (i + 1 < n && input[i + 1] == QLatin1Char('\n')) {
                ++i;
                m_newlines.emplace_back(int(lines.size()), i + 1);
            }
        }
    }
    NfcResult nfc = toNfc(lines);
    m_text = std::move(nfc.text);
    m_composition = std::move(nfc.map);
}

} // namespace tesk::latex
