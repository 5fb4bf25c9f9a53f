#include "tesk_latex/source/source_text.h"

#include <algorithm>

namespace tesk::latex {

SourceText::SourceText(const QString &input) : input_(input)
{
    QString lines;
    if (!input.contains(QLatin1Char('\r'))) {
        lines = input;
    } else {
        const int n = int(input.size());
        lines.reserve(n);
        for (int i = 0; i < n; ++i) {
            const QChar c = input[i];
            if (c != QLatin1Char('\r')) {
                lines.append(c);
                continue;
            }
            lines.append(QLatin1Char('\n'));
            if (i + 1 < n && input[i + 1] == QLatin1Char('\n')) {
                ++i;
                newlines_.emplace_back(int(lines.size()), i + 1);
            }
        }
    }
    NfcResult nfc = toNfc(lines);
    text_ = std::move(nfc.text);
    composition_ = std::move(nfc.map);
    newlineIndex_.build(newlines_);
    compositionIndex_.build(composition_);
}

void SourceText::OffsetIndex::build(const OffsetMap &map)
{
    before_.clear();
    if (map.empty()) return;
    // Stretch b holds the offsets [b << kShift, (b + 1) << kShift); before_[b] counts the
    // pairs whose offset lies before it. One entry past the last pair closes the table.
    const int stretches = (std::max(0, map.back().first) >> kShift) + 2;
    before_.assign(size_t(stretches), 0);
    size_t k = 0;
    for (int b = 0; b < stretches; ++b) {
        const qint64 start = qint64(b) << kShift;
        while (k < map.size() && map[k].first < start) ++k;
        before_[size_t(b)] = int(k);
    }
}

int SourceText::OffsetIndex::map(const OffsetMap &map, int offset) const
{
    if (map.empty()) return offset;
    if (offset < 0) return mapOffset(map, offset);
    // The last pair at or before offset lies between the pairs before this stretch and
    // those before the next one.
    const size_t b = size_t(offset >> kShift);
    const auto lo = map.begin() + (b < before_.size() ? before_[b] : before_.back());
    const auto hi = b + 1 < before_.size() ? map.begin() + before_[b + 1] : map.end();
    auto it = std::upper_bound(lo, hi, offset, [](int o, const std::pair<int, int> &p) { return o < p.first; });
    if (it == map.begin()) return offset;
    --it;
    return offset + (it->second - it->first);
}

} // namespace tesk::latex
