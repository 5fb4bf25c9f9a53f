#pragma once
// A vocabulary table of the parser (internal to the library): the entries by name and the
// names in the order they were added, which the suggestion of a near name and the listing of
// known names follow.
#include <QHash>
#include <QStringList>

namespace tesk::latex {

template <class V> struct NamedTable {
    QHash<QString, V> map;
    QStringList order;

    // Tables list every name once: a repeat would stand twice in the order.
    void add(const QString &name, V value)
    {
        map.insert(name, std::move(value));
        order << name;
    }
};

} // namespace tesk::latex
