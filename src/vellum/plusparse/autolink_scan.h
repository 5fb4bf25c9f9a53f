#pragma once
// Bare web and e-mail addresses in plain text: a scan with hand-written character tests finds
// the stretches that may be addresses, and the autolink parsers decide on each and trim the
// punctuation that ends a sentence.
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "vellum/plusparse/utf8_view.h"

namespace vellum {

struct Autolink {
    QString url;      // the link's target
    QString text;     // what is shown
    QString trailing; // cut off the end; follows the link as plain text
    bool operator==(const Autolink &) const = default;
};

// The "<…>" form: any scheme of 2 to 32 characters, else an e-mail address.
std::optional<Autolink> parseAngleAutolink(const QString &text);
// A bare address: http(s), mailto, xmpp, "www." or an e-mail address, its end trimmed.
std::optional<Autolink> parseBareAutolink(const QString &text);
bool isValidAutolinkDomain(const QString &text);

// Quick filter: whether the text can hold an address at all.
bool mayHoldLink(const QString &text);

struct AutolinkPiece {
    QString text;
    std::optional<QString> url; // set for a link
    bool operator==(const AutolinkPiece &) const = default;
};
// The text cut into plain pieces and links; a single plain piece when it holds no link.
std::vector<AutolinkPiece> scanAutolinks(const QString &text);
// The stretches [from, to) of the UTF-8 `text` that scanAutolinks links in the word that starts
// at `from` and ends at the next white space, the word read as its text reads (character
// references decoded).
std::vector<std::pair<qsizetype, qsizetype>> linkedBytesOfWord(Utf8View text, qsizetype from);
// Whether the byte at `index` of `text` lies in a link of the word that starts at `wordStart`,
// for a reader that asks in the text's order: the links of the word asked last are kept for
// the next ask, once a word, unless another reader asked between or `first` says that this
// is the reader's first ask (a reader made where one was before).
bool wordLinkCovers(Utf8View text, qsizetype wordStart, qsizetype index, const void *reader, bool first);

} // namespace vellum
