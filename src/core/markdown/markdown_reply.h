#pragma once
// The app's side of the Markdown view: its look from the colour scheme and the catalogue,
// the table builder every reply uses, and the link callback that opens only web addresses,
// after the user saw where they lead. The chat panel's reply view uses these.
#include "vellum_view/config.h"
#include "vellum_view/services.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

struct ColorScheme;
class AppLocalizations;
class QWidget;

namespace markdown {

// The view's look: the scheme's colour roles, body and heading styles, translated labels.
std::shared_ptr<const vellum::VellumLook> markdownLook(const ColorScheme& scheme, const AppLocalizations& strings,
                                                       double textScale = 1.0);

// A reply's table shows at most this many columns and rows, then a note.
inline constexpr size_t kReplyTableMaxColumns = 40;
inline constexpr size_t kReplyTableMaxRows = 500;

// Every table of a reply: all rows in a grid as wide as its widest cells, scrolling sideways
// when wider than the reply. Cell texts lose "**" and backticks and are trimmed; header rows
// sit on the primary container colour in bold. No columns: an empty box of 0 by 0. Past the
// caps, the first columns and rows and a note ("replyTableCut") under them.
QWidget* replyTable(const std::vector<vellum::CustomTableRow>& rows, const vellum::VellumTextStyle& base,
                    const vellum::VellumConfig& config);
// The plain text a cell shows.
QString replyCellText(const QString& field);

// The address a tapped link may open: http or https with a host; anything else (file:,
// javascript:, custom schemes, a bare word) is none and nothing opens.
std::optional<QUrl> openableLink(const QString& target);
// The link callback of a reply: asks (showing the address) before it opens it. `confirm` and
// `open` default to the app's dialog and the platform's URL launcher; tests pass their own.
using ConfirmLink = std::function<void(QWidget* context, const QUrl& url, std::function<void(bool)> answer)>;
using OpenLink = std::function<bool(const QUrl& url)>;
vellum::LinkTap replyLinkTap(QWidget* context, ConfirmLink confirm = {}, OpenLink open = {});

// Picture downloads for replies on the app's HTTP path: https only (loopback http only in
// emulator mode), the view's byte cap and time-out, no redirect. A refused address gets no
// request.
std::shared_ptr<vellum::PictureFetcher> replyPictureFetcher();

// The formula view of a reply (the math view, typeset; its baseline on the text's).
QWidget* replyFormula(const vellum::MathRequest& request);

// The table builder, the formula view and the picture downloads every Markdown view of the app is given.
vellum::VellumHooks replyHooks();

}  // namespace markdown
