// The Markdown view, offscreen, beside QTextDocument::setMarkdown plus layout of the same
// text at the same width:
//   - a finished 100 KB reply built and laid out at width 720;
//   - one line appended to a 100 KB reply (median and p99; segment views reused);
//   - a 2,000-line python block streamed line by line, against one highlight of the block
//     (medians of alternated rounds);
//   - one repaint of the laid-out 100 KB reply into an image, beside what the image alone and
//     Qt's own drawing of the same lines as plain text cost.
// Run a Release build: QT_QPA_PLATFORM=offscreen ./build-release/bench/markdown_view_bench
// (MD_VIEW_BENCH_PARTS=13 runs only parts 1 and 3, for a profile of one of them).
#include "vellum_view/bidi_text.h"
#include "vellum_view/services.h"
#include "vellum_view/vellum.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cstdio>
#include <vector>

#ifndef KESTROVE_MD_DOCS
#define KESTROVE_MD_DOCS "markdown_docs"
#endif

using namespace vellum;

namespace {

class NullTimers : public VellumTimers {
 public:
  int start(int, std::function<void()>) override { return ++n; }
  void cancel(int) override {}
  qint64 nowMs() const override { return 0; }
  int n = 0;
};

QString readDoc(const char* name) {
  QFile f(QStringLiteral(KESTROVE_MD_DOCS "/") + QLatin1String(name));
  if (!f.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s (run bench/make_markdown_docs.py)\n", qPrintable(f.fileName()));
    std::exit(2);
  }
  return QString::fromUtf8(f.readAll());
}

double ms(qint64 ns) { return double(ns) / 1e6; }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}
double pct(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(double(v.size()) * p))];
}

std::shared_ptr<ViewServices> services() { return std::make_shared<ViewServices>(std::make_shared<NullTimers>()); }

double buildOnce(const QString& text, int width, std::unique_ptr<Vellum>* keep = nullptr) {
  QElapsedTimer t;
  t.start();
  auto v = std::make_unique<Vellum>(Qt::LeftToRight, text, VellumTextStyle{}, LinkTap{}, false, nullptr, services());
  v->resize(width, v->heightForWidth(width));
  QApplication::processEvents();
  const double took = ms(t.nsecsElapsed());
  if (keep) *keep = std::move(v);
  return took;
}

double peerOnce(const QString& text, int width) {
  QElapsedTimer t;
  t.start();
  QTextDocument doc;
  doc.setMarkdown(text);
  doc.setTextWidth(width);
  volatile double h = doc.size().height();
  (void)h;
  return ms(t.nsecsElapsed());
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString reply = readDoc("reply-mixed-100k.md");
  const int width = 720, rounds = 7;
  const QString parts = qEnvironmentVariable("MD_VIEW_BENCH_PARTS", QStringLiteral("1234"));

  // 1. A finished reply.
  std::vector<double> view, peer;
  for (int i = 0; i < rounds && parts.contains(QLatin1Char('1')); ++i) {
    view.push_back(buildOnce(reply, width));
    peer.push_back(peerOnce(reply, width));
  }
  if (parts.contains(QLatin1Char('1'))) {
    // Outside the timed rounds: how often its paragraphs were laid out (once each, and a
    // table cell once more for its natural width).
    std::unique_ptr<Vellum> v;
    const int layoutsBefore = BidiText::layoutsMade();
    buildOnce(reply, width, &v);
    std::printf(
        "finished 100 KB reply at %d: view %.1f ms, peer %.1f ms, ratio %.2f (paragraph layouts %d for %d "
        "paragraphs)\n",
        width, median(view), median(peer), median(view) / median(peer), BidiText::layoutsMade() - layoutsBefore,
        int(v->findChildren<BidiText*>().size()));
  }

  // 2. One line appended at a time to a 100 KB reply.
  if (parts.contains(QLatin1Char('2'))) {
    const QStringList lines = reply.split(QLatin1Char('\n'));
    const int tail = std::min<int>(400, int(lines.size()) / 4);
    QString text = lines.mid(0, lines.size() - tail).join(QLatin1Char('\n'));
    Vellum v(Qt::LeftToRight, text, {}, {}, true, nullptr, services());
    v.resize(width, v.heightForWidth(width));
    QApplication::processEvents();
    std::vector<double> step;
    long reused = 0, built = 0;
    for (int i = int(lines.size()) - tail; i < lines.size(); ++i) {
      text += QLatin1Char('\n') + lines.at(i);
      const int before = v.streamingView()->viewBuildCount();
      const int shown = int(v.streamingView()->segments().size());
      QElapsedTimer t;
      t.start();
      v.setText(text, true);
      v.resize(width, v.heightForWidth(width));
      QApplication::processEvents();
      step.push_back(ms(t.nsecsElapsed()));
      const int made = v.streamingView()->viewBuildCount() - before;
      built += made;
      reused += std::max(0, shown - made);
    }
    std::printf(
        "one line appended to a 100 KB reply: median %.2f ms, p99 %.2f ms; segment views reused %ld, built %ld\n",
        median(step), pct(step, 0.99), reused, built);
  }

  // 3. A 2,000-line python block streamed line by line, against one highlight of the whole
  // block: rounds of each, alternated so that a change of the machine's pace falls on both.
  if (parts.contains(QLatin1Char('3'))) {
    QString code;
    for (int i = 0; i < 2000; ++i)
      code += QStringLiteral("value_%1 = compute(%1, factor=0.052) + offset  # line %1\n").arg(i);
    const QStringList lines = code.split(QLatin1Char('\n'));
    std::vector<double> wholes, streams;
    int runs = 0, wholeRuns = 0;
    for (int round = 0; round < 5; ++round) {
      CodeHighlightCache one;
      QElapsedTimer t;
      t.start();
      one.runs(QStringLiteral("python"), code, false, false);
      wholes.push_back(ms(t.nsecsElapsed()));
      auto shared = services();
      QString text = QStringLiteral("Here is the script:\n\n```python\n");
      Vellum v(Qt::LeftToRight, text, {}, {}, true, nullptr, shared);
      v.resize(width, 400);
      t.restart();
      for (const QString& line : lines) {
        text += line + QLatin1Char('\n');
        v.setText(text, true);
      }
      v.setText(text + QStringLiteral("```"), false);
      v.resize(width, v.heightForWidth(width));
      QApplication::processEvents();
      streams.push_back(ms(t.nsecsElapsed()));
      runs = shared->highlights.highlightCount();
      wholeRuns = shared->highlights.wholeHighlightCount();
    }
    std::printf(
        "2,000-line python block streamed line by line: median %.1f ms, one highlight of the block median %.1f ms, "
        "ratio %.2f (5 rounds each; highlighter runs %d, %d of them from the start)\n",
        median(streams), median(wholes), median(streams) / median(wholes), runs, wholeRuns);
  }

  // 4. One repaint of the laid-out reply: the whole height into one image, and one window's
  // height of it (what a reader waits for, here from its middle), each beside the peer
  // drawing the same text (its own Markdown reader, laid out at the same width) into an
  // image of the same size.
  if (parts.contains(QLatin1Char('4'))) {
    std::unique_ptr<Vellum> v;
    buildOnce(reply, width, &v);
    QTextDocument doc;
    doc.setMarkdown(reply);
    doc.setTextWidth(width);
    (void)doc.size();
    const int windowHeight = 900;
    const QRect window(0, v->height() / 2, v->width(), windowHeight);
    const QRect peerWindow(0, int(doc.size().height()) / 2, width, windowHeight);
    auto timed = [&](QImage& image, auto paint) {
      std::vector<double> out;
      for (int i = 0; i < rounds; ++i) {
        image.fill(Qt::white);
        QElapsedTimer t;
        t.start();
        paint();
        out.push_back(ms(t.nsecsElapsed()));
      }
      return median(out);
    };
    // The window first, as a reader scrolling sees it; then the whole height.
    QImage frame(window.size(), QImage::Format_ARGB32_Premultiplied);
    const double inWindow = timed(frame, [&] { v->render(&frame, QPoint(), QRegion(window)); });
    const double peerInWindow = timed(frame, [&] {
      QPainter p(&frame);
      p.translate(0, -peerWindow.top());
      doc.drawContents(&p, peerWindow);
    });
    const int windowPictures = BidiText::picturesRecorded();
    QImage image(v->size(), QImage::Format_ARGB32_Premultiplied);
    const double whole = timed(image, [&] { v->render(&image); });
    // The same without the view's own window background, which render() first fills over
    // the whole target (the peer draws onto the image as it is).
    const double overImage = timed(image, [&] { v->render(&image, QPoint(), QRegion(), QWidget::DrawChildren); });
    QImage peerImage(v->size(), QImage::Format_ARGB32_Premultiplied);
    const double peerWhole = timed(peerImage, [&] {
      QPainter p(&peerImage);
      doc.drawContents(&p, QRectF(0, 0, width, v->height()));
    });
    // What Qt itself costs for an image of that size: the destination alone (made and
    // filled), and a raster painter drawing the reply's lines as plain text, each
    // paragraph laid out once beforehand at the same width.
    const double target = [&] {
      std::vector<double> out;
      for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        QImage fresh(v->size(), QImage::Format_ARGB32_Premultiplied);
        fresh.fill(Qt::white);
        out.push_back(ms(t.nsecsElapsed()));
      }
      return median(out);
    }();
    std::vector<std::unique_ptr<QTextLayout>> plain;
    qreal y = 0;
    for (const QString& para : reply.split(QStringLiteral("\n\n"))) {
      auto layout = std::make_unique<QTextLayout>(QString(para).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                                                  QApplication::font());
      layout->setCacheEnabled(true);
      layout->beginLayout();
      qreal h = 0;
      for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, h));
        h += line.height();
      }
      layout->endLayout();
      layout->setPosition(QPointF(0, y));
      y += h + 8;
      if (y > v->height()) break;
      plain.push_back(std::move(layout));
    }
    QImage floorImage(v->size(), QImage::Format_ARGB32_Premultiplied);
    const double floorDraw = timed(floorImage, [&] {
      QPainter p(&floorImage);
      p.setPen(Qt::black);
      for (const auto& l : plain) l->draw(&p, QPointF());
    });
    std::printf(
        "one repaint of the laid-out 100 KB reply (%dx%d): view %.2f ms (%.2f ms without its window background), "
        "peer %.2f ms, ratio %.2f; the image alone (made and filled) %.2f ms, plain lines drawn by QTextLayout "
        "%.2f ms (%d paragraphs)\n",
        v->width(), v->height(), whole, overImage, peerWhole, whole / peerWhole, target, floorDraw, int(plain.size()));
    std::printf(
        "one repaint of a %dx%d window of it: view %.2f ms, peer %.2f ms, ratio %.2f (paragraph pictures recorded "
        "%d)\n",
        width, windowHeight, inWindow, peerInWindow, inWindow / peerInWindow, windowPictures);
  }
  return 0;
}
