#include "features/assistant/markdown_reply.h"

#include "core/markdown/markdown_reply.h"
#include "core/l10n/localization_scope.h"
#include "core/runtime/change_notifier.h"
#include "core/theme/app_theme.h"
#include "features/assistant/reply_markup.h"
#include "features/assistant/text_direction.h"
#include "vellum_view/vellum.h"

#include <QDebug>
#include <QGuiApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QRegularExpression& warnBlock() {
  static const QRegularExpression re(QStringLiteral("<warn>([\\s\\S]*?)(?:</warn>|\\z)"),
                                     QRegularExpression::CaseInsensitiveOption);
  return re;
}
const QRegularExpression& hlBlock() {
  static const QRegularExpression re(QStringLiteral("<hl>([\\s\\S]*?)(?:</hl>|\\z)"),
                                     QRegularExpression::CaseInsensitiveOption);
  return re;
}
const QRegularExpression& nextBlock() {
  static const QRegularExpression re(QStringLiteral("<next>[\\s\\S]*?(?:</next>|\\z)"),
                                     QRegularExpression::CaseInsensitiveOption);
  return re;
}

// Every alternative but the link, which is found by hand below. Line-start white space
// never runs across a line end, so a run of blank lines is not rescanned from every line.
const QRegularExpression& markdownTest() {
  static const QRegularExpression re(
      QStringLiteral(
          "(\\*\\*[^*\\n]+\\*\\*)|(^[^\\S\\n]{0,3}#{1,6}\\s)|(^[^\\S\\n]*[-*+]\\s+\\S)|(^[^\\S\\n]*\\d+[.)]\\s+\\S)|"
          "(^[^\\S\\n]*\\|.*\\|\\s*$)|(```)|(`[^`\\n]+`)"),
      QRegularExpression::MultilineOption);
  return re;
}

const QRegularExpression& headingMark() {
  static const QRegularExpression re(QStringLiteral("^[^\\S\\n]{0,3}#{1,6}[^\\S\\n]+"),
                                     QRegularExpression::MultilineOption);
  return re;
}

struct Link {
  qsizetype start, end;            // the whole "[label](target)"
  qsizetype labelStart, labelEnd;  // the label inside the brackets
};

// Links as "[label](target)" would match them, leftmost first, without overlaps: a label
// holds neither "]" nor a line end and is not empty; a target holds no ")" and no white
// space and is not empty. Linear: every "[" between two "]" shares the same closing "]",
// so each stretch is judged once (a regular expression rescans a run of "[" from each).
QList<Link> findLinks(const QString& t) {
  QList<Link> out;
  const qsizetype n = t.size();
  qsizetype i = 0;
  qsizetype stop = -1;  // where the last target scan ended
  while (i < n) {
    // The first "[" from i, and the first "]" or line end after it.
    const qsizetype open = t.indexOf(QLatin1Char('['), i);
    if (open < 0) break;
    qsizetype p = open + 1;
    while (p < n && t.at(p) != QLatin1Char(']') && t.at(p) != QLatin1Char('\n')) ++p;
    if (p >= n) break;
    if (t.at(p) == QLatin1Char('\n') || p == open + 1) {
      // No label can close here; a "[" right before this "]" may still open an empty one
      // that fails, so go on after the line end or the "]".
      i = p + 1;
      continue;
    }
    // p is "]": a target must follow.
    qsizetype q = p + 1;
    if (q < n && t.at(q) == QLatin1Char('(')) {
      // A target runs to the first ")" or white space. Scans that start inside an earlier
      // scan end where it ended, so that stop is reused ("](](](…" is read once).
      qsizetype r;
      if (q + 1 <= stop) {
        r = stop;
      } else {
        r = q + 1;
        while (r < n && t.at(r) != QLatin1Char(')') && !t.at(r).isSpace()) ++r;
        stop = r;
      }
      if (r < n && t.at(r) == QLatin1Char(')') && r > q + 1) {
        out << Link{open, r + 1, open + 1, p};
        i = r + 1;
        continue;
      }
    }
    i = p + 1;
  }
  return out;
}

ValueNotifier<bool>& readyFlag() {
  static auto* flag = new ValueNotifier<bool>(false);
  return *flag;
}

struct LoadState {
  bool pending = false;  // a load runs or has finished well
  int attempts = 0;
  MarkdownReply::Loader loader;
};
LoadState& loadState() {
  static LoadState s;
  return s;
}

void defaultLoad(std::function<void(QString)> done) {
  // The renderer is part of this program (each view is given its hooks, tables, formulas and
  // pictures, as it is made); it counts as loaded after the current event, so no reply waits
  // on it at start.
  QTimer::singleShot(0, qApp, [done] { done({}); });
}

Qt::LayoutDirection surroundings(const QWidget* w) {
  return w ? w->layoutDirection() : QGuiApplication::layoutDirection();
}

}  // namespace

QString MarkdownReply::fromReplyMarkup(const QString& raw) {
  QString text = decodeReplyEntities(wellFormedReply(raw));
  auto wrap = [](QString& t, const QRegularExpression& re, const QString& before) {
    if (!t.contains(re)) return;
    QString out;
    qsizetype from = 0;
    auto it = re.globalMatch(t);
    while (it.hasNext()) {
      const auto m = it.next();
      out += QStringView(t).mid(from, m.capturedStart() - from);
      const QString inner = m.captured(1).trimmed();
      if (!inner.isEmpty()) out += before + inner + QStringLiteral("**");
      from = m.capturedEnd();
    }
    out += QStringView(t).mid(from);
    t = out;
  };
  wrap(text, warnBlock(), QStringLiteral("\u26A0\uFE0F **"));
  wrap(text, hlBlock(), QStringLiteral("**"));
  if (text.contains(QLatin1String("<next>"), Qt::CaseInsensitive)) text.remove(nextBlock());
  const qsizetype cut = partialTagStart(text);
  if (cut >= 0) text.truncate(cut);
  qsizetype end = text.size();
  while (end > 0 && text.at(end - 1).isSpace()) --end;
  text.truncate(end);
  return text;
}

bool MarkdownReply::looksLikeMarkdown(const QString& raw) {
  const QString text = wellFormedReply(raw);
  return markdownTest().match(text).hasMatch() || !findLinks(text).isEmpty();
}

void MarkdownReply::preload() {
  LoadState& s = loadState();
  if (s.pending) return;
  s.pending = true;
  ++s.attempts;
  const Loader load = s.loader ? s.loader : Loader(&defaultLoad);
  load([](QString error) {
    if (error.isEmpty()) {
      readyFlag().setValue(true);
      return;
    }
    qDebug().noquote() << "Vessio reply renderer did not load:" << error;
    loadState().pending = false;  // the next build tries again
  });
}

bool MarkdownReply::rendererReady() { return readyFlag().value(); }
void MarkdownReply::setLoader(Loader loader) { loadState().loader = std::move(loader); }
int MarkdownReply::loadAttempts() { return loadState().attempts; }
void MarkdownReply::resetForTests() {
  loadState().pending = false;
  loadState().attempts = 0;
  readyFlag().setValue(false);
}

MarkdownReply::MarkdownReply(const QString& reply, bool streaming, const vellum::VellumTextStyle& base, QWidget* parent)
    : QWidget(parent), reply_(reply), streaming_(streaming), base_(base) {
  setObjectName(QStringLiteral("markdownReply"));
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  connect(&readyFlag(), &ChangeNotifier::changed, this, [this] { rebuild(); });
  rebuild();
}

void MarkdownReply::setReply(const QString& reply, bool streaming) {
  if (reply == reply_ && streaming == streaming_) return;
  reply_ = reply;
  streaming_ = streaming;
  rebuild();
}

void MarkdownReply::rebuild() {
  const QString md = fromReplyMarkup(reply_);
  if (!rendererReady()) preload();
  const bool ready = rendererReady();
  if (view_ && ready == rendered_) {
    if (ready) static_cast<MarkdownReplyView*>(view_.data())->setMarkdown(md, streaming_);
    else static_cast<PlainReply*>(view_.data())->setMarkdown(md);
    return;
  }
  delete view_.data();
  rendered_ = ready;
  if (ready) view_ = new MarkdownReplyView(md, streaming_, base_, this);
  else view_ = new PlainReply(md, base_, this);
  layout_->addWidget(view_);
}

QString PlainReply::stripMarks(const QString& markdown) {
  QString t = wellFormedReply(markdown);
  t.remove(QStringLiteral("**"));
  t.remove(QStringLiteral("__"));
  t.remove(QLatin1Char('`'));
  t.remove(headingMark());
  const QList<Link> links = findLinks(t);
  if (links.isEmpty()) return t;
  QString out;
  qsizetype from = 0;
  for (const Link& l : links) {
    out += QStringView(t).mid(from, l.start - from);
    out += QStringView(t).mid(l.labelStart, l.labelEnd - l.labelStart);
    from = l.end;
  }
  out += QStringView(t).mid(from);
  return out;
}

PlainReply::PlainReply(const QString& markdown, const vellum::VellumTextStyle& base, QWidget* parent)
    : QWidget(parent), base_(base) {
  setObjectName(QStringLiteral("plainReply"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(6);
  setMarkdown(markdown);
}

void PlainReply::setMarkdown(const QString& markdown) {
  if (markdown == shown_ && !findChildren<QLabel*>().isEmpty()) return;
  shown_ = markdown;
  const QList<DirectedBlock> blocks = splitByDirection(stripMarks(markdown), surroundings(parentWidget()));
  QList<QLabel*> labels = findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
  while (labels.size() > blocks.size()) delete labels.takeLast();
  const ColorScheme& s = schemeInForce();
  for (qsizetype i = 0; i < blocks.size(); ++i) {
    QLabel* label = i < labels.size() ? labels[i] : nullptr;
    if (!label) {
      label = new QLabel(this);
      label->setObjectName(QStringLiteral("plainReplyBlock"));
      label->setTextFormat(Qt::PlainText);
      label->setWordWrap(true);
      label->setTextInteractionFlags(Qt::TextSelectableByMouse);
      label->setFont(base_.font());
      QPalette pal = label->palette();
      pal.setColor(QPalette::WindowText, base_.color.value_or(s.onSurface));
      label->setPalette(pal);
      static_cast<QVBoxLayout*>(layout())->addWidget(label);
    }
    label->setText(blocks[i].text);
    label->setLayoutDirection(blocks[i].direction);
    label->setAlignment((blocks[i].direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
  }
}

MarkdownReplyView::MarkdownReplyView(const QString& markdown, bool streaming, const vellum::VellumTextStyle& base,
                                     QWidget* parent)
    : QWidget(parent), base_(base) {
  setObjectName(QStringLiteral("markdownReplyView"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(6);
  setMarkdown(markdown, streaming);
}

int MarkdownReplyView::blockCount() const { return int(blocks_.size()); }

void MarkdownReplyView::setMarkdown(const QString& markdown, bool streaming) {
  const QList<DirectedBlock> blocks = splitByDirection(markdown, surroundings(parentWidget()));
  // Blocks keep their views while the reply grows, so the streaming views keep their caches.
  for (qsizetype i = 0; i < blocks.size(); ++i) {
    if (i < blocks_.size() && blocks_[i] && directions_[i] == blocks[i].direction) {
      static_cast<vellum::Vellum*>(blocks_[i].data())->setText(blocks[i].text, streaming);
      continue;
    }
    while (blocks_.size() > i) {
      delete blocks_.takeLast().data();
      directions_.removeLast();
    }
    const AppLocalizations& l = l10n::stringsFor(this);
    auto* view = new vellum::Vellum(blocks[i].direction, blocks[i].text, base_, markdown::replyLinkTap(this), streaming,
                                    markdown::markdownLook(schemeInForce(), l), nullptr, markdown::replyHooks(), this);
    view->setObjectName(QStringLiteral("markdownReplyBlock"));
    view->setLayoutDirection(blocks[i].direction);
    layout()->addWidget(view);
    blocks_ << view;
    directions_ << blocks[i].direction;
  }
  while (blocks_.size() > blocks.size()) {
    delete blocks_.takeLast().data();
    directions_.removeLast();
  }
  // No blocks: an empty box of no size.
  if (blocks.isEmpty()) setMaximumSize(0, 0);
  else setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}
