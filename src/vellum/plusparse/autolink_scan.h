#pragma once
// Bare web and e-mail addresses in plain text: a scan with hand-written character tests finds
// the stretches that may be addresses, and the autolink parsers decide on each and trim the
// punctuation that ends a sentence.
#include <QString>
#include <optional>
#include <vector>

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

} // namespace vellum
