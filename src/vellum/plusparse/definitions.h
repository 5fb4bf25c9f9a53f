#pragma once
// Link and footnote definitions of a whole text, collected before it is parsed.
#include "vellum/plusparse/ast.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "vellum/plusparse/utf8_view.h"
#include <optional>

namespace vellum {

class MarkdownHtml;

struct DefinitionSink {
    QHash<QString, MdLinkDefinition> links; // first definition of a label wins
    QStringList linkOrder;
    QSet<QString> definedFootnotes;
    QStringList definedOrder;
    QStringList referencedFootnotes; // in order of first use
    QSet<QString> referencedSet;
    void addLink(const QString &normalisedLabel, const MdLinkDefinition &d);
    void defineFootnote(const QString &normalisedLabel);
    void reference(const QString &normalisedLabel);
};

class DefinitionCollector;

// The normalised labels of a map in a table of their own, so that a lookup reads a label's
// units without a string made for them, and answers a label that none of them can be (none
// has its length or its first character) before it is even normalised whole.
struct LabelTable {
    std::vector<QString> keys; // in the order added
    void add(const QString &key);
    void index(); // after the last add
    // The index in `keys` of the label of `n` units at `p`, -1 for none.
    qint32 find(const char16_t *p, qsizetype n) const;
    // `first`: a normalised label's first unit, 0 for an empty label, 0x80 for one not known.
    bool mayStartWith(char16_t first) const;
    bool mayHaveLength(qsizetype length) const;
    qsizetype longest = 0;

private:
    std::vector<qint32> m_slots;  // indexes into keys, -1 for none; a power of two of them
    quint64 m_firsts[2] = {0, 0}; // ASCII first characters
    quint64 m_lengths[16] = {};   // lengths below 1024
    bool m_longer = false;        // a label of 1024 units or more
};

class MarkdownDefinitions {
public:
    MarkdownDefinitions();
    static const MarkdownDefinitions &empty();
    static MarkdownDefinitions collect(const QString &text, const MarkdownHtml &html);
    // The same for UTF-8 text as the parser reads it.
    static MarkdownDefinitions collectUtf8(const QByteArray &text, const MarkdownHtml &html);
    static MarkdownDefinitions collectLines(const QStringList &lines, const MarkdownHtml &html);

    std::optional<MdLinkDefinition> link(const QString &label) const;
    // The same for a label in the parser's UTF-8, made into a string only where it may be
    // defined: a label that, normalised, has the length or first character of no defined one
    // is answered at once.
    std::optional<MdLinkDefinition> link(Utf8View label) const;
    std::optional<int> footnote(const QString &label) const;
    bool definesFootnote(const QString &label) const;
    bool hasLinks() const { return !m_data->links.isEmpty(); }
    // Whether a link lookup can find anything or must be recorded: when not, a label need not
    // be made into a string to be looked up.
    bool mayLink() const { return m_recorder || !m_data->links.isEmpty(); }

    // A copy that adds every looked-up key ("l:" or "f:" + normalised label) to the set.
    MarkdownDefinitions recording(QSet<QString> *recorder) const;
    QSet<QString> changedKeys(const MarkdownDefinitions &other) const;

    bool operator==(const MarkdownDefinitions &o) const;
    bool operator!=(const MarkdownDefinitions &o) const { return !(*this == o); }
    size_t hash() const;

    QStringList linkLabels() const { return m_data->linkOrder; }
    QStringList footnoteLabels() const { return m_data->footnoteOrder; }

private:
    friend class DefinitionCollector;
    friend MdDocument parseMarkdown(const QString &text, const MarkdownHtml &html);
    friend struct DefinitionsAccess;
    static MarkdownDefinitions fromSink(const DefinitionSink &sink);
    struct Data {
        QHash<QString, MdLinkDefinition> links;
        QStringList linkOrder;
        QHash<QString, int> numbers;
        QSet<QString> footnotes;
        QStringList footnoteOrder;
        LabelTable linkTable, footnoteTable;
        std::vector<MdLinkDefinition> linkValues; // as linkTable's keys
        std::vector<int> footnoteNumbers;         // as footnoteTable's keys, 0 for none
    };
    std::shared_ptr<const Data> m_data;
    QSet<QString> *m_recorder = nullptr;
};

// The definitions of a text that grows while a reply arrives. update() gives what
// MarkdownDefinitions::collect gives for the same text; when the text only grew by appending,
// only the appended part and the block it may change (a definition still open at the end,
// the last item of a list) are scanned again, and the definitions found before stay. While
// nothing changed, update() returns the same definitions object.
class DefinitionCollector {
public:
    DefinitionCollector();
    ~DefinitionCollector();
    DefinitionCollector(const DefinitionCollector &) = delete;
    DefinitionCollector &operator=(const DefinitionCollector &) = delete;

    // `sameUpTo`: the caller knows that `text` starts with that many characters of the text
    // of the last update.
    MarkdownDefinitions update(const QString &text, const MarkdownHtml &html, qsizetype sameUpTo = 0);

private:
    struct State;
    std::unique_ptr<State> m;
};

DefinitionSink collectDefinitions(const QStringList &lines, const MarkdownHtml &html);

// False when the text (from `from` on) certainly defines nothing: no "]:" follows a "[" that
// only indentation and quote or list markers precede on its line (nor one whose label may have
// begun on an earlier line, nor one after an HTML tag or an escape).
bool mayHoldDefinitions(QStringView text, qsizetype from = 0);
bool mayHoldDefinitions(Utf8View text, qsizetype from = 0);
// Just past the last "]:" of the text in which a definition may end (as mayHoldDefinitions
// reads them), -1 when there is none; only the "]:" from `from` on are looked at.
qsizetype lastDefinitionEnd(Utf8View text, qsizetype from = 0);

QString normalizeLabel(const QString &label);
QString unescapeBackslashes(const QString &text);

struct LinkDefinitionMatch {
    MdLinkDefinition definition;
    QString rawLabel;
    int next;
};
std::optional<LinkDefinitionMatch> linkDefinitionIn(const QStringList &lines, int index);
struct FootnoteDefinitionMatch {
    QString rawLabel;
    QStringList lines;
    int next;
};
std::optional<FootnoteDefinitionMatch> footnoteDefinitionAt(const QStringList &lines, int index);
bool startsDefinition(QStringView line);
bool startsDefinition(Utf8View line);
std::pair<int, QString> htmlCommentEnd(const QStringList &lines, int index);
void scanFootnoteReferences(Utf8View text, DefinitionSink &sink);

} // namespace vellum
