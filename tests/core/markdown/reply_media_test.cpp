// The app's side of pictures and formulas in replies: downloads only through AppHttp's rules,
// each bounded in size, and formulas typeset by the math view on the text's baseline.
#include "core/markdown/markdown_reply.h"

#include "core/cloud/cloud_start.h"
#include "core/l10n/localization_scope.h"
#include "core/theme/app_theme.h"
#include "fakes/screen_shots.h"
#include "core/theme/color_scheme.h"
#include "support/stand_in_server.h"
#include "vellum_view/bidi_text.h"
#include "vellum_view/pictures.h"
#include "vellum_view/vellum.h"
#include "support/loopback_cloud.h"

#include <QApplication>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vellum;

namespace {

QByteArray png(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::darkYellow);
  QByteArray out;
  QBuffer b(&out);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "PNG");
  return out;
}

// Answers every request with a body that never ends.
struct EndlessServer {
  QTcpServer server;
  EndlessServer() {
    QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
      while (QTcpSocket* s = server.nextPendingConnection()) {
        s->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n\r\n");
        auto* t = new QTimer(s);
        QObject::connect(t, &QTimer::timeout, s, [s] {
          if (s->bytesToWrite() < (1 << 20)) s->write(QByteArray(256 * 1024, 'x'));
        });
        t->start(1);
      }
    });
    server.listen(QHostAddress::LocalHost);
  }
  QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()); }
};

FetchAnswer fetchNow(PictureFetcher& f, const QString& url, qint64 cap) {
  std::optional<FetchAnswer> got;
  f.fetch(QUrl(url), cap, PictureLimits::kTimeoutMs, {}, [&](FetchAnswer a) { got = std::move(a); });
  QDeadlineTimer deadline(20000);
  while (!got && !deadline.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return got.value_or(FetchAnswer{-1, {}, true});
}

}  // namespace

TEST(ReplyPictures, DownloadsFollowTheAppsAddressRulesAndByteCaps) {
  emulatorMode(true);
  StandInServer server;
  server.handler = [](const StandInServer::Request& r) {
    StandInServer::Reply reply;
    if (r.path == QLatin1String("/pic.png")) reply = {200, "image/png", png(20, 10), {}};
    else if (r.path == QLatin1String("/big.png")) reply = {200, "image/png", QByteArray(50 * 1024 * 1024, 'p'), {}};
    else reply = {404, "text/plain", "no", {}};
    return reply;
  };
  EndlessServer endless;
  auto fetcher = markdown::replyPictureFetcher();

  const FetchAnswer ok = fetchNow(*fetcher, server.origin() + QStringLiteral("/pic.png"), PictureLimits::kRasterBytes);
  EXPECT_TRUE(ok.ok());
  EXPECT_EQ(ok.body, png(20, 10));
  EXPECT_FALSE(fetchNow(*fetcher, server.origin() + QStringLiteral("/missing.png"), PictureLimits::kRasterBytes).ok());
  const int before = int(server.requests.size());
  // 50 MB against a 10 MB cap, and an answer that never ends: both fail, neither is kept.
  const FetchAnswer big = fetchNow(*fetcher, server.origin() + QStringLiteral("/big.png"), PictureLimits::kRasterBytes);
  EXPECT_TRUE(big.failed);
  EXPECT_TRUE(big.body.isEmpty());
  const FetchAnswer never =
      fetchNow(*fetcher, endless.origin() + QStringLiteral("/stream.png"), PictureLimits::kRasterBytes);
  EXPECT_TRUE(never.failed);
  EXPECT_EQ(int(server.requests.size()), before + 1);
  // Refused without a request: other schemes, and plain http off loopback.
  for (const char* refused : {"file:///etc/hosts", "qrc:/a.png", "http://example.com/a.png"})
    EXPECT_TRUE(fetchNow(*fetcher, QString::fromLatin1(refused), PictureLimits::kRasterBytes).failed) << refused;
  emulatorMode(false);
  EXPECT_TRUE(fetchNow(*fetcher, server.origin() + QStringLiteral("/pic.png"), PictureLimits::kRasterBytes).failed);
  EXPECT_EQ(int(server.requests.size()), before + 1);
}

TEST(ReplyPictures, DownloadsReportTheirProgressAgainstTheAnnouncedLength) {
  emulatorMode(true);
  StandInServer server;
  const QByteArray body(600 * 1024, 'p');
  server.handler = [&](const StandInServer::Request&) { return StandInServer::Reply{200, "image/png", body, {}}; };
  auto fetcher = markdown::replyPictureFetcher();
  std::vector<std::pair<qint64, qint64>> seen;
  std::optional<FetchAnswer> got;
  fetcher->fetch(
      QUrl(server.origin() + QStringLiteral("/big.png")), PictureLimits::kRasterBytes, PictureLimits::kTimeoutMs,
      [&](qint64 received, qint64 expected) { seen.emplace_back(received, expected); },
      [&](FetchAnswer a) { got = std::move(a); });
  QDeadlineTimer deadline(20000);
  while (!got && !deadline.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_TRUE(got && got->ok());
  ASSERT_FALSE(seen.empty());
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].second, body.size());
    if (i > 0) {
      EXPECT_GE(seen[i].first, seen[i - 1].first);
    }
  }
  EXPECT_EQ(seen.back().first, body.size());
  emulatorMode(false);
}

TEST(ReplyPictures, AReplysPictureLoadsThroughTheAppsFetcher) {
  emulatorMode(true);
  StandInServer server;
  server.handler = [](const StandInServer::Request&) {
    return StandInServer::Reply{200, "image/png", png(64, 48), {}};
  };
  Vellum v(Qt::LeftToRight,
           QStringLiteral("Rig ![photo](%1/rig.png) and the file ![x](file:///etc/passwd)").arg(server.origin()),
           VellumTextStyle{}, {}, false, nullptr, nullptr, markdown::replyHooks());
  v.resize(500, 200);
  v.show();
  const auto pictures = v.findChildren<PictureView*>(QStringLiteral("vellumPicture"));
  ASSERT_EQ(pictures.size(), 2);
  QDeadlineTimer deadline(10000);
  while ((pictures[0]->state() == PictureView::State::loading || pictures[1]->state() == PictureView::State::loading) &&
         !deadline.hasExpired())
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(pictures[0]->state(), PictureView::State::raster);
  EXPECT_EQ(pictures[1]->state(), PictureView::State::error);
  EXPECT_EQ(server.requests.size(), 1);
  emulatorMode(false);
}

TEST(ReplyFormulas, AreTypesetAndSitOnTheTextBaseline) {
  Vellum v(Qt::LeftToRight, QStringLiteral("The area \\(x^2 + y_1\\) of the bore.\n\n\\[ \\frac{a}{b} \\]"),
           VellumTextStyle{}, {}, false, nullptr, nullptr, markdown::replyHooks());
  v.resize(600, 300);
  v.show();
  QApplication::processEvents();
  QWidget* inlineFormula = v.findChild<QWidget*>(QStringLiteral("replyFormula"));
  ASSERT_NE(inlineFormula, nullptr);
  EXPECT_NE(v.findChild<QWidget*>(QStringLiteral("replyDisplayFormula")), nullptr);
  int baseline = -1;
  QMetaObject::invokeMethod(inlineFormula, "vellumBaseline", Qt::DirectConnection, Q_RETURN_ARG(int, baseline));
  ASSERT_GT(baseline, 0);
  auto* paragraph = qobject_cast<BidiText*>(inlineFormula->parentWidget());
  ASSERT_NE(paragraph, nullptr);
  paragraph->relayout();
  const QTextBlock block = paragraph->document()->firstBlock();
  const QTextLine line = block.layout()->lineAt(0);
  const double textBaseline = block.layout()->position().y() + line.y() + line.ascent();
  EXPECT_NEAR(inlineFormula->geometry().top() + baseline, textBaseline, 1.5);
  // The subscript hangs below the baseline and the line makes room for it.
  EXPECT_GT(inlineFormula->height(), baseline);
  EXPECT_GE(line.descent() + 1.0, inlineFormula->height() - baseline);
}

// Pictures, an inline drawing, a table the view draws itself and a quote, as the app shows
// them, for a person to look at:
//   KESTROVE_SHOTS=/tmp/shots ./build-tests/tests/tests_core_markdown --gtest_filter=ReplyMediaShots.*
TEST(ReplyMediaShots, PicturesSvgAndASelfDrawnTable) {
  if (!shots::enabled()) GTEST_SKIP() << "KESTROVE_SHOTS names no folder";
  emulatorMode(true);
  StandInServer server;
  QImage photo(320, 160, QImage::Format_RGB32);
  for (int y = 0; y < photo.height(); ++y)
    for (int x = 0; x < photo.width(); ++x) photo.setPixel(x, y, qRgb(40 + x / 3, 90 + y / 2, 140));
  QByteArray jpeg;
  {
    QBuffer b(&jpeg);
    b.open(QIODevice::WriteOnly);
    photo.save(&b, "JPEG");
  }
  server.handler = [&](const StandInServer::Request& r) {
    if (r.path == QLatin1String("/broken.png")) return StandInServer::Reply{404, "text/plain", "gone", {}};
    return StandInServer::Reply{200, "image/jpeg", jpeg, {}};
  };
  const vellum::VellumHooks hooks{{}, &markdown::replyFormula, markdown::replyPictureFetcher()};  // no table builder
  const QString svg = QStringLiteral(
      "<svg width=\"120\" height=\"60\" viewBox=\"0 0 120 60\"><rect x=\"2\" y=\"2\" width=\"116\" height=\"56\" "
      "rx=\"8\" "
      "fill=\"none\" stroke=\"currentColor\" stroke-width=\"2\"/><circle cx=\"30\" cy=\"30\" r=\"14\" "
      "fill=\"#2a9d8f\"/>"
      "<path d=\"M55 42 L75 18 L95 42 Z\" fill=\"#e76f51\"/></svg>");
  const QString table = QStringLiteral(
      "<table><thead><tr><th>%1</th><th colspan=\"2\">%2</th></tr></thead><tbody><tr><td "
      "rowspan=\"2\">1</td><td>30</td>"
      "<td>650</td></tr><tr><td>40</td><td>1,020</td></tr><tr><th>%3</th><td "
      "colspan=\"2\">%4</td></tr></tbody></table>");
  const QString en = QStringLiteral(
                         "The rig floor ![rig](%1/rig.jpg) with its area \\(A = \\pi r_1^2\\) and a sketch:\n\n%2\n\nA "
                         "broken picture ![x](%1/broken.png)"
                         " and a file one ![y](file:///etc/passwd).\n\n%3\n\n> Check the choke line before "
                         "every trip; bare link www.example.com/choke.")
                         .arg(server.origin(), svg,
                              table.arg(QStringLiteral("Pump"), QStringLiteral("Rate / pressure"),
                                        QStringLiteral("Total"), QStringLiteral("two pumps")));
  const QString ar = QStringLiteral(
                         "أرضية الحفار ![rig](%1/rig.jpg) ورسم:\n\n%2\n\nصورة معطوبة ![x](%1/broken.png).\n\n%3\n\n"
                         "> افحص خط الخانق قبل كل رحلة؛ الرابط www.example.com/choke.")
                         .arg(server.origin(), svg,
                              table.arg(QStringLiteral("المضخة"), QStringLiteral("المعدل / الضغط"),
                                        QStringLiteral("المجموع"), QStringLiteral("مضختان")));
  shots::capture(
      QStringLiteral("markdown-media"),
      [&]() -> QWidget* {
        const bool rtl = QApplication::layoutDirection() == Qt::RightToLeft;
        auto* frame = new QWidget;
        frame->setAutoFillBackground(true);
        auto* v = new Vellum(QApplication::layoutDirection(), rtl ? ar : en, {}, markdown::replyLinkTap(frame), false,
                             markdown::markdownLook(schemeInForce(), l10n::stringsFor(nullptr)), nullptr, hooks, frame);
        v->setGeometry(16, 16, 688, v->heightForWidth(688));
        frame->resize(720, v->height() + 32);
        frame->show();
        QDeadlineTimer deadline(5000);
        auto loading = [&] {
          for (PictureView* p : frame->findChildren<PictureView*>())
            if (p->state() == PictureView::State::loading && p->objectName() == QLatin1String("vellumPicture"))
              return true;
          return false;
        };
        while (loading() && !deadline.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 20);
        QApplication::processEvents();
        v->setGeometry(16, 16, 688, v->heightForWidth(688));
        frame->resize(720, v->height() + 32);
        return frame;
      },
      QSize(720, 900));
  emulatorMode(false);
}
