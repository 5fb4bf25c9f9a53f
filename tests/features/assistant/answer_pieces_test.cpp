// The pieces under a finished reply: its basis and sources, the rating row and the report
// sheet, the mode badge, and share.

#include "fake_agent_panel.h"
#include "fakes/language_switch.h"
#include "fakes/dialog_host.h"
#include "features/assistant/answer_report.h"
#include "features/assistant/markdown_reply.h"
#include "features/assistant/message_list.h"
#include "l10n/assistant_chat_texts.h"
#include "l10n/assistant_panel_texts.h"
#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/color_scheme.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocumentFragment>
#include <QToolButton>

namespace {

const AppLocalizations& l() { return AppStrings::current(); }

struct Pieces : ::testing::Test {
  void SetUp() override {
    MarkdownReply::setLoader([](std::function<void(QString)>) {});
    MessageListActions actions;
    actions.report = [this](const QString& id) { reports << id; };
    actions.openSource = [this](const QString& url, const QString&) { opened << url; };
    actions.share = [this](const QString& text, QWidget* anchor) {
      shared << text;
      anchors << anchor;
    };
    actions.copy = [this](const QString& text) { copied << text; };
    list = new ChatMessageList(&service, actions, host.page());
    list->resize(700, 1100);
    list->show();
  }
  void TearDown() override {
    MarkdownReply::setLoader({});
    MarkdownReply::resetForTests();
  }
  ChatMessage& reply(const QString& text = QStringLiteral("Kill mud weight is 11.0 ppg.")) {
    service.add(ChatRole::user, QStringLiteral("kill mud weight for 450 psi at 9000 ft, 10 ppg?"));
    ChatMessage& m = service.add(ChatRole::assistant, text);
    m.isFinal = true;
    m.canRate = true;
    return m;
  }
  void show() {
    service.notify();
    list->refresh();
    QCoreApplication::processEvents();
  }
  template <class T = QWidget>
  T* child(const char* name) const {
    return list->findChild<T*>(QString::fromLatin1(name));
  }
  QString text(const char* name) const {
    auto* label = child<QLabel>(name);
    return label ? label->text() : QString();
  }

  DialogHost host;
  FakeAgentPanel service;
  ChatMessageList* list = nullptr;
  QStringList reports, opened, shared, copied;
  QList<QWidget*> anchors;
};

}  // namespace

TEST_F(Pieces, TheBasisLineFollowsTheConfidenceAndSourcesAreNumbered) {
  const struct {
    const char* what;
    std::optional<AnswerConfidence> confidence;
    bool sources;
    QString line;
  } cases[] = {
      {"sources, no confidence", std::nullopt, true, assistantChatTexts(l()).answerEstablished()},
      {"sourced", AnswerConfidence::sourced, true, assistantChatTexts(l()).answerSourced()},
      {"estimates, no sources", AnswerConfidence::includesEstimates, false,
       assistantChatTexts(l()).answerIncludesEstimates()},
      {"established", AnswerConfidence::established, false, assistantChatTexts(l()).answerEstablished()},
  };
  for (const auto& c : cases) {
    service.chat.clear();
    ChatMessage& m = reply();
    m.confidence = c.confidence;
    if (c.sources)
      m.sources = {ChatSource{QStringLiteral("IADC well control"), QStringLiteral("https://example.org/iadc")},
                   ChatSource{QStringLiteral("API RP 59"), QStringLiteral("http://example.org/rp59")}};
    show();
    EXPECT_EQ(text("answerConfidence"), c.line) << c.what;
    EXPECT_EQ(child("answerSourcesTitle") != nullptr, c.sources) << c.what;
  }
  // The last case with sources: taps reach the link rule with the source's address.
  service.chat.clear();
  ChatMessage& m = reply();
  m.sources = {ChatSource{QStringLiteral("IADC well control"), QStringLiteral("https://example.org/iadc")},
               ChatSource{QStringLiteral("API RP 59"), QStringLiteral("http://example.org/rp59")}};
  show();
  const auto links = list->findChildren<QPushButton*>(QStringLiteral("answerSource"));
  ASSERT_EQ(links.size(), 2);
  EXPECT_EQ(links[1]->findChild<QLabel*>()->text(), QStringLiteral("[2] API RP 59"));
  DialogHost::click(links[1]);
  EXPECT_EQ(opened, QStringList{QStringLiteral("http://example.org/rp59")});

  // Neither sources nor a basis nor a rating: no block at all.
  service.chat.clear();
  reply().canRate = false;
  show();
  EXPECT_EQ(child("answerBasis"), nullptr);
}

TEST_F(Pieces, ThumbsRateAndNotHelpfulAsksWhatWentWrongOnce) {
  const QString id = reply().id;
  show();
  DialogHost::click(child("answerThumbUp"));
  show();
  EXPECT_EQ(service.calls, QStringList{QStringLiteral("rate:%1:1").arg(id)});
  EXPECT_TRUE(child("answerThumbUp")->property("chosen").toBool());
  EXPECT_EQ(text("answerRatingNote"), assistantChatTexts(l()).answerRatedThanks());
  EXPECT_TRUE(reports.isEmpty());

  DialogHost::click(child("answerThumbDown"));
  show();
  EXPECT_EQ(service.calls.last(), QStringLiteral("rate:%1:-1").arg(id));
  EXPECT_TRUE(child("answerThumbDown")->property("chosen").toBool());
  EXPECT_FALSE(child("answerThumbUp")->property("chosen").toBool());
  EXPECT_EQ(reports, QStringList{id});

  // Once reported: the flag is spent and thumbs down rates without asking again.
  service.chat.last().reported = true;
  show();
  EXPECT_FALSE(child("answerReport")->isEnabled());
  EXPECT_EQ(text("answerRatingNote"), assistantPanelTexts(l()).answerReported());
  DialogHost::click(child("answerThumbUp"));
  show();
  DialogHost::click(child("answerThumbDown"));
  EXPECT_EQ(reports, QStringList{id});
}

TEST_F(Pieces, TheReportSheetNeedsOneReasonAndSendsTheComment) {
  const QString id = reply().id;
  const QStringList reasons = AnswerReportSheet::reasons(l());
  ASSERT_EQ(reasons.size(), 5);
  for (const QString& comment : {QStringLiteral("  mud weight rounded down  "), QString()}) {
    service.calls.clear();
    startDetached(showAnswerReportSheet(host.page(), &service, id), QStringLiteral("test"));
    QCoreApplication::processEvents();
    auto* sheet = host.find<AnswerReportSheet>("answerReportSheet");
    ASSERT_TRUE(sheet);
    auto* send = sheet->findChild<QPushButton*>(QStringLiteral("answerReportSend"));
    EXPECT_FALSE(send->isEnabled());
    auto chips = sheet->findChildren<QPushButton*>(QStringLiteral("answerReason"));
    ASSERT_EQ(chips.size(), 5);
    DialogHost::click(chips[0]);
    DialogHost::click(chips[2]);  // the second choice replaces the first
    EXPECT_FALSE(chips[0]->isChecked());
    EXPECT_TRUE(chips[2]->isChecked());
    EXPECT_TRUE(send->isEnabled());
    sheet->findChild<QPlainTextEdit*>(QStringLiteral("answerReportComment"))->setPlainText(comment);
    DialogHost::click(send);
    QCoreApplication::processEvents();
    EXPECT_EQ(service.calls, QStringList{QStringLiteral("report:%1:%2:%3").arg(id, reasons[2], comment.trimmed())});
  }
  // Dismissed: nothing is sent.
  service.calls.clear();
  startDetached(showAnswerReportSheet(host.page(), &service, id), QStringLiteral("test"));
  QCoreApplication::processEvents();
  auto* sheet = host.find<AnswerReportSheet>("answerReportSheet");
  ASSERT_TRUE(sheet);
  DialogHost::click(sheet->findChildren<QPushButton*>(QStringLiteral("answerReason"))[1]);
  sheet->dismiss();
  QCoreApplication::processEvents();
  EXPECT_TRUE(service.calls.isEmpty());
}

TEST_F(Pieces, TheModeBadgeShowsTheModeThatAnsweredAndWhy) {
  const struct {
    const char* mode;
    const char* note;
    bool badge;
    QString icon;
    QString shownNote;
  } cases[] = {
      {"deep", "accurate_fallback", true, thinkingmode::icon(ThinkingMode::deeper),
       assistantPanelTexts(l()).vessioAccurateFallback()},
      {"accuratePlus", "well_control", true, QStringLiteral("workspace_premium"),
       assistantPanelTexts(l()).vessioWellControlNote()},
      {"fast", "", true, QStringLiteral("bolt"), QString()},
      {"deep", "auto", false, QString(), QString()},
  };
  for (const auto& c : cases) {
    service.chat.clear();
    ChatMessage& m = reply();
    m.answerMode = QString::fromLatin1(c.mode);
    if (*c.note) m.modeNote = QString::fromLatin1(c.note);
    show();
    EXPECT_EQ(child("answerModeBadge") != nullptr, c.badge) << c.mode << " " << c.note;
    if (!c.badge) continue;
    EXPECT_EQ(child("answerModeBadge.icon")->property("icon").toString(), c.icon) << c.mode;
    EXPECT_EQ(text("answerModeBadge.label"), thinkingmode::label(thinkingmode::parse(m.answerMode.value()), l()))
        << c.mode;
    EXPECT_EQ(text("answerModeBadge.note"), c.shownNote) << c.mode;
  }
}

TEST_F(Pieces, ShareHandsOverThePlainReplyAnchoredOnItsButton) {
  reply(QStringLiteral("Use <hl>11.0 ppg</hl>.\n<next>Save it</next>"));
  show();
  auto* share = child<QFrame>("assistantBubble")->findChild<QToolButton*>(QStringLiteral("bubbleShare"));
  ASSERT_TRUE(share);
  DialogHost::click(share);
  EXPECT_EQ(shared, QStringList{QStringLiteral("Use 11.0 ppg.\n\n• Save it")});
  EXPECT_EQ(anchors, QList<QWidget*>{share});
}

TEST_F(Pieces, AStreamingReplyShowsAllItsTextAsItGrowsAndWhenItIsReplaced) {
  QString full;
  for (int i = 0; full.size() < 3000; ++i) full += QStringLiteral("Sentence %1 about the trip tank. ").arg(i);
  ChatMessage& m = service.add(ChatRole::assistant, QString());
  m.isStreaming = true;
  auto shown = [&] {
    QStringList texts;
    for (QLabel* l : list->findChildren<QLabel*>(QStringLiteral("bubbleText")))
      texts << QTextDocumentFragment::fromHtml(l->text()).toPlainText();
    return texts.join(QLatin1Char(' ')).remove(QStringLiteral(" ▍")).remove(QChar(0x258D)).simplified();
  };
  for (qsizetype at = 0; at < full.size(); at += 137) {
    service.chat.last().content = full.left(at + 137);
    show();
    ASSERT_EQ(shown(), full.left(at + 137).simplified()) << at;
  }
  // The reply written again from its start (a retry): only the new text shows.
  service.chat.last().content = QStringLiteral("Kill mud weight is 11.0 ppg.");
  show();
  EXPECT_EQ(shown(), QStringLiteral("Kill mud weight is 11.0 ppg."));
  service.chat.last().isStreaming = false;
  show();
  EXPECT_EQ(shown(), QStringLiteral("Kill mud weight is 11.0 ppg."));
}

// On an Arabic page the source list keeps to the right, the page's side, whichever script a
// title is in; each title still reads in its own direction, so an English one keeps its
// number at its start. On an English page the list keeps to the left.
TEST_F(Pieces, SourceTitlesKeepToThePagesSideAndReadInTheirOwnDirection) {
  const struct {
    Qt::LayoutDirection page;
    QString title;
    Qt::LayoutDirection reads;
  } cases[] = {
      {Qt::RightToLeft, QStringLiteral("API RP 59"), Qt::LeftToRight},
      {Qt::RightToLeft, QStringLiteral("دليل التحكم في الآبار"), Qt::RightToLeft},
      {Qt::LeftToRight, QStringLiteral("API RP 59"), Qt::LeftToRight},
      {Qt::LeftToRight, QStringLiteral("دليل التحكم في الآبار"), Qt::RightToLeft},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title.toStdString() + (c.page == Qt::RightToLeft ? " on an Arabic page" : " on an English page"));
    list->setLayoutDirection(c.page);
    service.chat.clear();
    reply().sources = {ChatSource{c.title, QStringLiteral("https://example.org/s")}};
    show();
    auto* source = child<QPushButton>("answerSource");
    ASSERT_TRUE(source);
    auto* label = source->findChild<QLabel*>();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->layoutDirection(), c.reads);
    // Where the ink falls: the title is far shorter than its line.
    QImage shot(label->size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    label->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    int left = shot.width(), right = -1;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x)
        if (qAlpha(shot.pixel(x, y)) > 64) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
    ASSERT_GE(right, 0) << "nothing drawn";
    ASSERT_GT(shot.width(), 3 * (right - left));
    if (c.page == Qt::RightToLeft)
      EXPECT_GT(right, shot.width() - 8) << left << ".." << right << " of " << shot.width();
    else EXPECT_LT(left, 8) << left << ".." << right << " of " << shot.width();
  }
}

// A reply on well control starts with a sign and what to do, in the colour of its border:
// a warning triangle when it is critical, an information sign when it calls for care; the
// sign stands where the line starts, at the right in Arabic.
TEST_F(Pieces, TheSeverityLineHasItsSignAndTextInTheBorderColourAtTheLinesStart) {
  const struct {
    const char* language;
    const char* reply;
    int severity;
    const char* icon;
  } cases[] = {
      {"en", "<warn>Shut in the well now.</warn> Then close the BOP.", 2, "warning"},
      {"en", "Use the driller's method to kill the well.", 1, "info"},
      {"ar", "<warn>Shut in the well now.</warn> Then close the BOP.", 2, "warning"},
      {"ar", "Use the driller's method to kill the well.", 1, "info"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + c.icon);
    LanguageSwitch language(QString::fromLatin1(c.language));
    service.chat.clear();
    reply(QString::fromUtf8(c.reply));
    show();
    auto* bubble = child<QFrame>("assistantBubble");
    ASSERT_TRUE(bubble);
    EXPECT_EQ(bubble->property("severity").toInt(), c.severity);
    auto* icon = child<QLabel>("bubbleSeverityIcon");
    auto* text = child<QLabel>("bubbleSeverity");
    ASSERT_TRUE(icon && text);
    EXPECT_EQ(icon->property("icon").toString(), QString::fromLatin1(c.icon));
    EXPECT_EQ(icon->size(), QSize(18, 18));
    const ColorScheme& s = schemeInForce();
    const QColor colour = c.severity == 2 ? s.error : (s.dark ? QColor(0xFBBF24) : QColor(0xD97706));
    // The sign is drawn in the colour: its most opaque pixel is that colour.
    const QImage sign = icon->pixmap().toImage();
    QRgb inked = 0;
    for (int y = 0; y < sign.height(); ++y)
      for (int x = 0; x < sign.width(); ++x)
        if (qAlpha(sign.pixel(x, y)) > qAlpha(inked)) inked = sign.pixel(x, y);
    ASSERT_GT(qAlpha(inked), 200) << "no sign drawn";
    EXPECT_EQ(QColor(inked).rgb() & 0xFFFFFF, colour.rgb() & 0xFFFFFF);
    text->ensurePolished();
    EXPECT_EQ(text->palette().color(text->foregroundRole()).rgb(), colour.rgb());
    EXPECT_EQ(text->font().weight(), QFont::Bold);
    EXPECT_DOUBLE_EQ(text->font().pointSizeF(), 13 * 0.75);
    const AppLocalizations& words = AppStrings::current();
    EXPECT_EQ(text->text(), c.severity == 2 ? assistantPanelTexts(words).vessioSeverityCritical()
                                            : assistantPanelTexts(words).vessioSeverityCaution());
    // The sign first in reading order, 6 pixels from the text.
    const QRect i(icon->mapTo(bubble, QPoint(0, 0)), icon->size());
    const QRect t(text->mapTo(bubble, QPoint(0, 0)), text->size());
    if (QString::fromLatin1(c.language) == QLatin1String("ar")) {
      EXPECT_EQ(i.left() - t.right() - 1, 6) << "sign " << i.left() << ", text ends " << t.right();
      EXPECT_GT(i.left(), bubble->width() / 2);
    } else {
      EXPECT_EQ(t.left() - i.right() - 1, 6) << "sign ends " << i.right() << ", text " << t.left();
      EXPECT_LT(i.left(), bubble->width() / 2);
    }
  }
}

// Under the user's own message: copy and share of the text as typed, 4 pixels, Edit, 12
// pixels, Undo; a message of only a file, or of blank text, has nothing to copy.
TEST_F(Pieces, AUserMessageCopiesAndSharesItsTextAsTypedBeforeEditAndUndo) {
  const QString typed = QStringLiteral("Pit gain <hl>10 bbl</hl>, SIDPP 450 psi");
  const struct {
    const char* what;
    QString text;
    bool file;
    bool copies;
  } cases[] = {
      {"text", typed, false, true},
      {"text and a file", typed, true, true},
      {"only a file", QString(), true, false},
      {"blank text", QStringLiteral("  \n\t "), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    service.chat.clear();
    shared.clear();
    anchors.clear();
    copied.clear();
    ChatMessage& m = service.add(ChatRole::user, c.text);
    if (c.file)
      m.fileAttachments = {AttachedFile{QStringLiteral("f1"),
                                        QStringLiteral("pit-log.pdf"),
                                        QStringLiteral("application/pdf"),
                                        QStringLiteral("JVBERg=="),
                                        {}}};
    show();
    auto* bubble = child<QFrame>("userBubble");
    ASSERT_TRUE(bubble);
    auto* copy = bubble->findChild<QToolButton*>(QStringLiteral("bubbleCopy"));
    auto* share = bubble->findChild<QToolButton*>(QStringLiteral("bubbleShare"));
    auto* edit = bubble->findChild<QPushButton*>(QStringLiteral("bubbleEdit"));
    auto* undo = bubble->findChild<QPushButton*>(QStringLiteral("bubbleUndo"));
    ASSERT_TRUE(edit && undo);
    EXPECT_EQ(bubble->findChild<QToolButton*>(QStringLiteral("bubbleRegenerate")), nullptr);
    EXPECT_EQ(edit->mapTo(bubble, QPoint(0, 0)).x() + edit->width() + 12, undo->mapTo(bubble, QPoint(0, 0)).x());
    if (!c.copies) {
      EXPECT_EQ(copy, nullptr);
      EXPECT_EQ(share, nullptr);
      continue;
    }
    ASSERT_TRUE(copy && share);
    EXPECT_EQ(copy->iconSize(), QSize(14, 14));
    EXPECT_EQ(share->iconSize(), QSize(14, 14));
    const int copyAt = copy->mapTo(bubble, QPoint(0, 0)).x(), shareAt = share->mapTo(bubble, QPoint(0, 0)).x();
    EXPECT_LT(copyAt, shareAt);
    EXPECT_EQ(shareAt + share->width() + 4, edit->mapTo(bubble, QPoint(0, 0)).x());
    DialogHost::click(copy);
    EXPECT_EQ(copied, QStringList{typed});
    DialogHost::click(share);
    EXPECT_EQ(shared, QStringList{typed});
    EXPECT_EQ(anchors, QList<QWidget*>{share});
  }
}
