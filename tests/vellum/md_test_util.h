#pragma once
// Parse helpers for the Markdown tests: every result is compared as a tree dump.
#include "vellum/plusparse/ast.h"
#include "vellum/plusparse/block_parser.h"
#include "vellum/plusparse/definitions.h"
#include "vellum/plusparse/html_tags.h"
#include "vellum/plusparse/inline_parser.h"

#include <QString>
#include <string>

namespace mdtest {

// ⏎ in test samples stands for a line feed, ⇥ for a tab.
inline QString sample(const char *s)
{
    QString t = QString::fromUtf8(s);
    t.replace(QStringLiteral("⏎"), QStringLiteral("\n"));
    t.replace(QStringLiteral("⇥"), QStringLiteral("\t"));
    return t;
}

inline std::string doc(const char *text)
{
    const QString t = sample(text);
    const auto &html = vellum::MarkdownHtml::defaults();
    const auto defs = vellum::MarkdownDefinitions::collect(t, html);
    return vellum::dumpDocument(vellum::parseDocument(t, defs, html)).toStdString();
}

inline std::string inl(const char *text)
{
    const QString t = sample(text);
    const auto &html = vellum::MarkdownHtml::defaults();
    const auto defs = vellum::MarkdownDefinitions::collect(t, html);
    return vellum::dumpNodes(vellum::parseInline(t, defs, html)).toStdString();
}

// Inline parse of the first line with the definitions of the whole text.
inline std::string inlWith(const char *line, const char *definitions)
{
    const QString t = sample(line);
    const auto &html = vellum::MarkdownHtml::defaults();
    const auto defs = vellum::MarkdownDefinitions::collect(sample(definitions), html);
    return vellum::dumpNodes(vellum::parseInline(t, defs, html)).toStdString();
}

struct Case {
    const char *input;
    const char *dump;
};

} // namespace mdtest
