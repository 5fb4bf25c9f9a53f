/*
 * Walks a vellum syntax tree depth first and appends its UTF-8 HTML to an OutBuffer, counting
 * elements on the way. Control moves between block and inlineNode: each switches on the node kind,
 * writes the markup and recurses into the children, and each passes kinds it doesn't list to the
 * other. Content strings go through the text overloads, which escape them, while raw writes fixed
 * markup as it stands. All output lands in the one buffer the caller owns, strictly in document
 * order, so an opening tag has to be written before its children and the closing tag after them.
 */
#include "markdown_html.h"

#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace bench {

using namespace vellum;

// Only ever enlarges. The block comes from realloc because the destructor frees it with free. When
// realloc fails the old block is still valid and m_data still points to it, so the buffer keeps
// its contents as bad_alloc leaves. A successful call may move the block, which ends the life of
// any pointer tail() gave out earlier.
void OutBuffer::reserve(size_t n) {
  if (n <= m_capacity) return;
  char* p = static_cast<char*>(std::realloc(m_data, n));
  if (!p) throw std::bad_alloc();
  m_data = p;
  m_capacity = n;
}

// The larger of the two sizes wins. With a capacity of 8192 the step is 8192 + 2048 + 4096 = 14336
// bytes, unless need is bigger. The fixed 4096 gets an empty buffer going, where a quarter of
// nothing would add nothing.
void OutBuffer::grow(size_t need) { reserve(std::max(need, m_capacity + m_capacity / 4 + 4096)); }

namespace {

// The characters HTML text and attribute values escape.
constexpr struct Escapes {
  // One flag for each ASCII code. The lookup has no bounds check, so callers test for values below
  // 0x80 first.
  bool t[128] = {};
  constexpr Escapes() { t[int('&')] = t[int('<')] = t[int('>')] = t[int('"')] = true; }
  constexpr bool operator[](char32_t c) const { return t[c]; }
} kEscapes;

// Holds a reference to the buffer, which must outlive it. The element count starts at zero for
// each Writer, whatever the buffer already holds.
class Writer {
 public:
  explicit Writer(OutBuffer& out) : out_(out) {}

  void blocks(const MdNodes& nodes) {
    for (const MdNodePtr& n : nodes) block(n);
  }
  size_t elements() const { return m_elements; }

 private:
  void raw(const char* s) { out_.append(s); }
  // Writes a tag without attributes. Tags that carry some are spelled out by their callers, who
  // then have to raise m_elements themselves.
  void open(const char* tag) {
    ++m_elements;
    out_.push('<');
    raw(tag);
    out_.push('>');
  }
  void close(const char* tag) {
    out_.append("</", 2);
    raw(tag);
    out_.push('>');
  }
  void number(long long v) {
    // Fits the longest 64-bit value, -9223372036854775808, which is 20 characters and the
    // terminator.
    char b[24];
    const int n = std::snprintf(b, sizeof b, "%lld", v);
    out_.append(b, size_t(n));
  }

  // UTF-16 to UTF-8 with &, <, > and " escaped; lone surrogates become U+FFFD.
  void text(const QString& s) { text(QStringView(s)); }
  void text(QStringView s) {
    // In pieces, so that a long text never asks for six bytes a character at once.
    constexpr qsizetype kPiece = 2048;
    // A text of 5000 units goes out as 2048, 2048 and 904.
    for (qsizetype from = 0; from < s.size(); from += kPiece) {
      qsizetype len = std::min(kPiece, s.size() - from);
      // A surrogate pair stays in one piece.
      if (from + len < s.size() && QChar::isHighSurrogate(s[from + len - 1].unicode())) ++len;
      piece(s.mid(from, len));
      // The piece took one unit more than the loop's step, so the start moves along with it: after
      // a first piece of 2049 units the next begins at 2049, not 2048, and the low surrogate isn't
      // written twice.
      if (len > kPiece) ++from;
    }
  }
  // A text node: UTF-8 goes out as it is, with the escapes.
  void text(const MdText* t) {
    if (!t->isUtf8()) {
      text(t->view());
      return;
    }
    const QByteArrayView s = t->utf8();
    const char* p = s.data();
    const size_t n = size_t(s.size());
    size_t from = 0;
    // Copies in runs: whatever lies between two escaped characters goes out in one append. For a<b
    // the run "a" is written at i = 1, then &lt;, then from becomes 2 and the append after the
    // loop writes "b".
    for (size_t i = 0; i < n; ++i) {
      const unsigned char c = static_cast<unsigned char>(p[i]);
      // Bytes from 0x80 up belong to multi-byte sequences and can't be one of the four escaped
      // characters, so they stay in the run. The test also keeps the table index in range.
      if (c >= 0x80 || !kEscapes[c]) continue;
      out_.append(p + from, i - from);
      if (c == '&') out_.append("&amp;", 5);
      else if (c == '<') out_.append("&lt;", 4);
      else if (c == '>') out_.append("&gt;", 4);
      else out_.append("&quot;", 6);
      from = i + 1;
    }
    out_.append(p + from, n - from);
  }
  void piece(QStringView s) {
    const char16_t* p = s.utf16();
    const qsizetype n = s.size();
    // Six bytes a unit is the worst case, reached by &quot;. Other units need at most three, and a
    // surrogate pair four for its two. The loop can therefore write without checking for room, as
    // long as nothing else touches the buffer before commit.
    char* o = out_.tail(size_t(n) * 6);
    char* const start = o;
    for (qsizetype i = 0; i < n; ++i) {
      char32_t c = p[i];
      if (c < 0x80) {
        if (!kEscapes[c]) {
          *o++ = char(c);
          continue;
        }
        const char* e = c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : "&quot;";
        const size_t len = c == '&' ? 5 : c == '"' ? 6 : 4;
        std::memcpy(o, e, len);
        o += len;
        continue;
      }
      // Two bytes: U+00E9 becomes C3 A9.
      if (c < 0x800) {
        o[0] = char(0xC0 | (c >> 6));
        o[1] = char(0x80 | (c & 0x3F));
        o += 2;
        continue;
      }
      if (c >= 0xD800 && c <= 0xDFFF) {
        // The i + 1 < n test relies on text() keeping a pair within one piece. A pair cut in two
        // would come out as two replacement characters.
        if (c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
          // Worked through for D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as F0
          // 9F 98 80.
          c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00);
          ++i;
          o[0] = char(0xF0 | (c >> 18));
          o[1] = char(0x80 | ((c >> 12) & 0x3F));
          o[2] = char(0x80 | ((c >> 6) & 0x3F));
          o[3] = char(0x80 | (c & 0x3F));
          o += 4;
          continue;
        }
        c = 0xFFFD;
      }
      o[0] = char(0xE0 | (c >> 12));
      o[1] = char(0x80 | ((c >> 6) & 0x3F));
      o[2] = char(0x80 | (c & 0x3F));
      o += 3;
    }
    // Counts only the bytes really written. The rest of the reserved room stays spare for the next
    // append.
    out_.commit(size_t(o - start));
  }
  // The value passes through text, which turns a double quote into &quot;, so it can't end the
  // attribute early.
  void attribute(const char* name, const QString& value) {
    out_.push(' ');
    raw(name);
    out_.append("=\"", 2);
    text(value);
    out_.push('"');
  }

  void inlines(const MdNodes& nodes) {
    for (const MdNodePtr& n : nodes) inlineNode(n);
  }
  void styled(const char* tag, const MdNodePtr& n) {
    open(tag);
    // An unchecked cast: use styled only for kinds whose node type derives from MdStyled.
    inlines(static_cast<const MdStyled*>(n.get())->children);
    close(tag);
  }
  void element(const HtmlElementData& d) {
    ++m_elements;
    out_.push('<');
    text(d.tag);
    for (const auto& a : d.attributes) {
      out_.push(' ');
      text(a.first);
      out_.append("=\"", 2);
      text(a.second);
      out_.push('"');
    }
    out_.push('>');
    // Children win over content, which is written as escaped text only when there are none.
    if (!d.children.empty()) {
      for (const MdNodePtr& c : d.children) {
        // Relies on the order of MdKind: kinds listed before Text go to block. A custom block is
        // decided by its own data.block flag instead. The same test stands in mixed, so change
        // both together.
        const bool asBlock =
            c->kind < MdKind::Text || (c->kind == MdKind::CustomBlock && mdAs<MdCustomBlock>(c)->data.block);
        if (asBlock) block(c);
        else inlineNode(c);
      }
    } else {
      text(d.content);
    }
    out_.append("</", 2);
    text(d.tag);
    out_.push('>');
  }

  void inlineNode(const MdNodePtr& n) {
    switch (n->kind) {
      case MdKind::Text: text(mdAs<MdText>(n)); break;
      case MdKind::Bold: styled("strong", n); break;
      case MdKind::Italic: styled("em", n); break;
      case MdKind::Strike: styled("del", n); break;
      case MdKind::Underline: styled("u", n); break;
      case MdKind::Superscript: styled("sup", n); break;
      case MdKind::Subscript: styled("sub", n); break;
      case MdKind::Highlight: styled("mark", n); break;
      case MdKind::Link: {
        const auto* l = mdAs<MdLink>(n);
        ++m_elements;
        raw("<a");
        attribute("href", l->href);
        out_.push('>');
        inlines(l->children);
        close("a");
        break;
      }
      case MdKind::Image: {
        const auto* im = mdAs<MdImage>(n);
        ++m_elements;
        raw("<img");
        attribute("src", im->src);
        attribute("alt", im->alt);
        raw(" />");
        break;
      }
      case MdKind::InlineCode:
        open("code");
        text(mdAs<MdInlineCode>(n)->text);
        close("code");
        break;
      case MdKind::InlineLatex:
        ++m_elements;
        raw("<span class=\"math\">");
        text(mdAs<MdInlineLatex>(n)->text);
        close("span");
        break;
      // Math display met among inline nodes becomes a span, whereas block writes a div for the
      // same kind.
      case MdKind::BlockLatex:
        ++m_elements;
        raw("<span class=\"math display\">");
        text(mdAs<MdBlockLatex>(n)->text);
        close("span");
        break;
      case MdKind::LineBreak:
        ++m_elements;
        raw("<br />\n");
        break;
      case MdKind::SourceTag: {
        const auto* s = mdAs<MdSourceTag>(n);
        ++m_elements;
        if (s->url) {
          raw("<a");
          attribute("href", *s->url);
          raw(">[");
          text(s->label);
          raw("]</a>");
        } else {
          raw("<cite>[");
          text(s->label);
          raw("]</cite>");
        }
        break;
      }
      case MdKind::FootnoteReference: {
        const int k = mdAs<MdFootnoteReference>(n)->number;
        ++m_elements;
        // The target must match the id that the footnote definitions write: number 2 links to
        // #fn-2.
        raw("<sup><a href=\"#fn-");
        number(k);
        raw("\">");
        number(k);
        raw("</a></sup>");
        break;
      }
      case MdKind::CustomBlock: element(mdAs<MdCustomBlock>(n)->data); break;
      // block's default leads back here, so a kind has to be listed in at least one of the two
      // switches. One listed in neither would send the two calling each other without end.
      default: block(n); break;
    }
  }

  // An item's children: its leading inline nodes, then its blocks.
  void mixed(const MdNodes& nodes) {
    for (const MdNodePtr& c : nodes) {
      const bool asBlock =
          c->kind < MdKind::Text || (c->kind == MdKind::CustomBlock && mdAs<MdCustomBlock>(c)->data.block);
      if (asBlock) block(c);
      else inlineNode(c);
    }
  }
  void items(const std::vector<MdListItem>& list) {
    for (const MdListItem& it : list) {
      open("li");
      mixed(it.children);
      raw("</li>\n");
    }
  }
  void row(const MdTableRow& r, const std::vector<MdAlign>& aligns, const char* cell) {
    raw("<tr>");
    for (size_t k = 0; k < r.cells.size(); ++k) {
      // The alignment list may be shorter than the row. Cells beyond it count as none and get no
      // align attribute.
      const MdAlign a = k < aligns.size() ? aligns[k] : MdAlign::none;
      // Cells are counted but the tr around them isn't, and neither are thead and tbody.
      ++m_elements;
      out_.push('<');
      raw(cell);
      if (a == MdAlign::left) raw(" align=\"left\"");
      else if (a == MdAlign::center) raw(" align=\"center\"");
      else if (a == MdAlign::right) raw(" align=\"right\"");
      out_.push('>');
      inlines(r.cells[k].children);
      close(cell);
    }
    raw("</tr>\n");
  }

  void block(const MdNodePtr& n) {
    switch (n->kind) {
      case MdKind::Paragraph:
        open("p");
        inlines(mdAs<MdParagraph>(n)->children);
        raw("</p>\n");
        break;
      case MdKind::Heading: {
        const auto* h = mdAs<MdHeading>(n);
        // Built as a terminated string because raw measures it with strlen. The clamp keeps the
        // level to one digit: 0 gives h1 and 9 gives h6.
        const char tag[3] = {'h', char('0' + std::clamp(h->level, 1, 6)), 0};
        open(tag);
        inlines(h->children);
        close(tag);
        out_.push('\n');
        break;
      }
      case MdKind::CodeBlock: {
        const auto* c = mdAs<MdCodeBlock>(n);
        // The pre and code pair counts as one element.
        ++m_elements;
        raw("<pre><code");
        if (!c->language.isEmpty()) {
          // Only the part before the first space is used, so "cpp numbered" gives language-cpp.
          // Splitting yields at least one part, so front() has something to return.
          const QStringView lang = QStringView(c->language).split(u' ').front();
          raw(" class=\"language-");
          text(lang);
          out_.push('"');
        }
        out_.push('>');
        text(c->code);
        raw("</code></pre>\n");
        break;
      }
      case MdKind::BlockLatex:
        ++m_elements;
        raw("<div class=\"math\">");
        text(mdAs<MdBlockLatex>(n)->text);
        raw("</div>\n");
        break;
      case MdKind::BlockQuote: {
        const auto* q = mdAs<MdBlockQuote>(n);
        if (q->alert) {
          ++m_elements;
          raw("<div class=\"alert alert-");
          text(alertTypeName(q->alert->kind));
          raw("\">\n");
          blocks(q->alert->children);
          raw("</div>\n");
        } else {
          open("blockquote");
          out_.push('\n');
          blocks(q->children);
          raw("</blockquote>\n");
        }
        break;
      }
      case MdKind::UnorderedList:
        open("ul");
        out_.push('\n');
        items(mdAs<MdUnorderedList>(n)->items);
        raw("</ul>\n");
        break;
      case MdKind::OrderedList: {
        const auto* o = mdAs<MdOrderedList>(n);
        ++m_elements;
        raw("<ol");
        // HTML numbers from 1 by default, so the attribute is written only for other starts, such
        // as start="5".
        if (o->start != 1) {
          raw(" start=\"");
          number(o->start);
          out_.push('"');
        }
        raw(">\n");
        items(o->items);
        raw("</ol>\n");
        break;
      }
      case MdKind::Checkbox: {
        const auto* c = mdAs<MdCheckbox>(n);
        open("p");
        raw(c->checked ? "<input type=\"checkbox\" checked disabled /> " : "<input type=\"checkbox\" disabled /> ");
        inlines(c->children);
        raw("</p>\n");
        break;
      }
      case MdKind::Radio: {
        const auto* r = mdAs<MdRadio>(n);
        open("p");
        raw(r->selected ? "<input type=\"radio\" checked disabled /> " : "<input type=\"radio\" disabled /> ");
        inlines(r->children);
        raw("</p>\n");
        break;
      }
      case MdKind::Table: {
        const auto* t = mdAs<MdTable>(n);
        open("table");
        raw("\n<thead>\n");
        row(t->header, t->aligns, "th");
        raw("</thead>\n");
        if (!t->rows.empty()) {
          raw("<tbody>\n");
          for (const MdTableRow& r : t->rows) row(r, t->aligns, "td");
          raw("</tbody>\n");
        }
        raw("</table>\n");
        break;
      }
      case MdKind::HorizontalRule:
        ++m_elements;
        raw("<hr />\n");
        break;
      case MdKind::FootnoteDefinitions: {
        ++m_elements;
        raw("<section class=\"footnotes\">\n<ol>\n");
        // The section and each li are counted, the ol between them isn't.
        for (const MdFootnote& f : mdAs<MdFootnoteDefinitions>(n)->footnotes) {
          ++m_elements;
          raw("<li id=\"fn-");
          number(f.number);
          raw("\">");
          mixed(f.children);
          raw("</li>\n");
        }
        raw("</ol>\n</section>\n");
        break;
      }
      case MdKind::CustomBlock:
        element(mdAs<MdCustomBlock>(n)->data);
        out_.push('\n');
        break;
      default: inlineNode(n); break;
    }
  }

  OutBuffer& out_;
  size_t m_elements = 0;
};

}  // namespace

// Appends after whatever out already holds. The returned count covers this document alone, since
// the Writer is new.
size_t writeHtml(const MdDocument& doc, OutBuffer& out) {
  Writer w(out);
  w.blocks(doc.blocks);
  return w.elements();
}

}  // namespace bench
