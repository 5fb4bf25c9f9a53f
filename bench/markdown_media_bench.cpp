// Pictures, drawings, bare links and self-drawn tables of replies (Release, offscreen):
// the SVG clean-up of a picture that needs nothing and of one with 200 embedded drawings, the
// bare-address scan of 1 MB of prose, the longest the UI thread waits while a 4000 × 3000
// JPEG decodes, and the layout of a 200 × 10 table with spans. Each figure is a median of 5.
#include "vellum/plusparse/autolink_scan.h"
#include "tesk_highlight/engine/regex.h"
#include "vellum_view/html_table.h"
#include "vellum_view/md_components.h"
#include "vellum_view/pictures.h"
#include "vellum_view/services.h"
#include "vellum_view/svg_normalize.h"
#include "vellum_view/vellum.h"

#include <QApplication>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

using namespace vellum;

namespace {

// Timers that don't fire: start drops the callback and hands out ids 1, 2, 3 and so on, and the
// clock stands at 0. Work scheduled through these services therefore doesn't run during a
// measurement.
class NullTimers : public VellumTimers {
 public:
  int start(int, std::function<void()>) override { return ++n; }
  void cancel(int) override {}
  qint64 nowMs() const override { return 0; }
  int n = 0;
};

// Hands over bytes it holds, at the next turn of the event loop (as a download would).
class MemoryFetcher : public PictureFetcher {
 public:
  QByteArray body;
  // The address, the limits and the first callback are ignored: any request gets the same body.
  void fetch(const QUrl&, qint64, int, std::function<void(qint64, qint64)>,
             std::function<void(FetchAnswer)> done) override {
    // The lambda copies done but reaches body through this, so the fetcher must still exist when
    // the event loop gets to it. The answer holds whatever body contains at that moment.
    QTimer::singleShot(0, [this, done] { done({200, body, false}); });
  }
};

// Takes a copy, so the caller's order is kept. Five values give index 2, the middle one. An even
// count gives the upper of the two middle values, and an empty list gives 0.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Wall-clock time of a single call, in milliseconds with fractions. What f returns is dropped, so
// results that are needed later have to be written through a captured reference.
template <typename F>
double timeMs(F&& f) {
  QElapsedTimer t;
  t.start();
  f();
  return double(t.nsecsElapsed()) / 1e6;
}

// Base64 is plain ASCII, so reading it as Latin-1 loses nothing.
QString dataUrl(const QString& svg) {
  return QStringLiteral("data:image/svg+xml;base64,") + QString::fromLatin1(svg.toUtf8().toBase64());
}

}  // namespace

// The four sections share only the application object and the number of rounds. Mismatches and
// limits are just printed: the exit code is 0 whatever the figures say.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int rounds = 5;

  // 1. SVG clean-up. Fresh arrays each round: the cache keeps answers by content, so each
  // round gets a picture it has not seen (one attribute differs).
  {
    auto plain = [](int round) {
      QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" data-round=\"" + QByteArray::number(round) + "\">";
      while (svg.size() < 1024 * 1024) svg += "<path d=\"M10 10 L200 30 L40 180 Z\" fill=\"#336699\" stroke=\"#000\"/>";
      return svg + "</svg>";
    };
    // Radii run 1 + i % 4, so four different drawings repeat 50 times each. All of them use the id
    // c and refer to it by url(#c), so the same id occurs 200 times in one picture.
    auto embedded = [](int round) {
      QString svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" data-round=\"%1\">").arg(round);
      for (int i = 0; i < 200; ++i)
        svg += QStringLiteral("<image x=\"%1\" y=\"0\" width=\"20\" height=\"20\" href=\"%2\"/>")
                   .arg(i * 20)
                   .arg(dataUrl(QStringLiteral("<svg viewBox=\"0 0 10 10\"><circle id=\"c\" cx=\"5\" cy=\"5\" r=\"%1\" "
                                               "fill=\"url(#c)\"/></svg>")
                                    .arg(1 + i % 4)));
      return (svg + QStringLiteral("</svg>")).toUtf8();
    };
    std::vector<double> a, b;
    for (int r = 0; r < rounds; ++r) {
      // Built before the clock starts, so making the input isn't measured.
      const QByteArray p = plain(r), e = embedded(r);
      a.push_back(timeMs([&] { normalizeSvgText(p); }));
      QByteArray out;
      b.push_back(timeMs([&] { out = normalizeSvgText(e); }));
      // Looks at the result outside the timed call. One image element left over is enough to show
      // that a drawing wasn't inlined.
      if (out.contains("<image")) std::printf("  (embedded drawings were not all inlined)\n");
    }
    std::printf("normalizeSvgText: 1 MB needing nothing %.2f ms (< 2), 200 embedded drawings %.2f ms (< 50)\n",
                median(a), median(b));
  }

  // 2. Bare addresses in 1 MB of prose holding 1,000 of them.
  {
    QString prose;
    int n = 0;
    while (prose.size() < 1024 * 1024) {
      prose += QStringLiteral("The crew checked the choke manifold and logged the pressures before the trip; ");
      // Spreads the addresses about one to every 1000 characters: the first goes in once the text
      // has passed 1000, the second after 2000. The text grows to 1,048,576 characters, room for
      // 1048 of them, so the cap of 1000 is what ends the insertion. Even numbers become mail
      // addresses and odd ones www addresses, and n ends as the count to expect.
      if (prose.size() / 1000 > n && n < 1000) {
        prose += n % 2 ? QStringLiteral("see www.rig%1.example.com/log. ").arg(n)
                       : QStringLiteral("mail ops%1@rig.example. ").arg(n);
        ++n;
      }
    }
    // Beside it, the AutolinkMd pattern of the pattern renderer over the same text, each
    // match then parsed as that component does.
    QString error;
    tesk::engine::RegexFlags flags;
    flags.ignoreCase = true;
    // Compiled once, ahead of the rounds, so the pattern's time covers searching and parsing only.
    const auto pattern = tesk::engine::EcmaRegex::compile(autolinkMdPattern(), flags, &error);
    std::vector<double> t, tp;
    size_t links = 0, patternLinks = 0;
    for (int r = 0; r < rounds; ++r) {
      t.push_back(timeMs([&] {
        // Reset in each round, so the check after the loop compares the count of one pass rather
        // than the sum of five.
        links = 0;
        for (const AutolinkPiece& p : scanAutolinks(prose)) links += p.url ? 1 : 0;
      }));
      tp.push_back(timeMs([&] {
        patternLinks = 0;
        std::vector<int> caps;
        int from = 0;
        // Without a compiled pattern the loop doesn't run, patternLinks stays 0 and the mismatch
        // line below is printed.
        while (pattern && from <= prose.size() && pattern->search(prose, from, caps)) {
          const QString m = prose.mid(caps[0], caps[1] - caps[0]);
          if (m.startsWith(QLatin1Char('<')) ? parseAngleAutolink(m) : parseBareAutolink(m)) ++patternLinks;
          // Continues at the end of the match. An empty match, say 10 to 10, moves on to 11, as
          // otherwise the search would find it again without end.
          from = caps[1] > caps[0] ? caps[1] : caps[1] + 1;
        }
      }));
    }
    if (links != size_t(n) || patternLinks != links)
      std::printf("  (links found: scan %zu, pattern %zu, written %d)\n", links, patternLinks, n);
    std::printf(
        "plain-text scan of 1 MB with %d addresses: %.2f ms (< 20); the AutolinkMd pattern %.2f ms, %.1fx the scan's "
        "time (>= 5x)\n",
        n, median(t), median(tp), median(tp) / median(t));
  }

  // 3. A 4000 × 3000 JPEG: the longest the UI thread is held while it loads.
  {
    QImage big(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < big.height(); ++y) {
      // RGB32 stores each pixel in 32 bits, which is what allows the line to be written as QRgb
      // values.
      QRgb* line = reinterpret_cast<QRgb*>(big.scanLine(y));
      for (int x = 0; x < big.width(); ++x) line[x] = qRgb(x % 256, y % 256, (x ^ y) % 256);
    }
    auto fetcher = std::make_shared<MemoryFetcher>();
    // The buffer writes straight into the fetcher's body, so the JPEG has to be encoded before the
    // first view asks for it. All rounds then share these bytes.
    QBuffer b(&fetcher->body);
    b.open(QIODevice::WriteOnly);
    big.save(&b, "JPEG", 90);
    std::vector<double> longest;
    for (int r = 0; r < rounds; ++r) {
      // New services and a new address in each round, so that nothing kept under either can hand
      // over an earlier round's picture.
      auto services = std::make_shared<ViewServices>(std::make_shared<NullTimers>());
      services->fetcher = fetcher;
      double worst = 0;
      QElapsedTimer turn;
      turn.start();
      PictureView view({QStringLiteral("https://pics.example/big-%1.jpg").arg(r), std::nullopt, std::nullopt}, services,
                       VellumPalette::light());
      // Building the view runs on the UI thread too, so it counts as the first stretch.
      worst = std::max(worst, double(turn.nsecsElapsed()) / 1e6);
      view.resize(720, 540);
      view.show();
      // Gives up after 20 seconds, so a picture that stays in the loading state can't hang the
      // run.
      QDeadlineTimer deadline(20000);
      while (view.state() == PictureView::State::loading && !deadline.hasExpired()) {
        turn.restart();
        // The 5 ms limit is checked between events and can't interrupt a handler. A handler that
        // blocks for 30 ms therefore shows up in full as one turn of at least 30 ms.
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        worst = std::max(worst, double(turn.nsecsElapsed()) / 1e6);
      }
      turn.restart();
      // repaint draws before it returns, so the cost of painting the loaded picture is caught here
      // and not left to a later turn.
      view.repaint();
      worst = std::max(worst, double(turn.nsecsElapsed()) / 1e6);
      if (view.state() != PictureView::State::raster) std::printf("  (the picture did not load)\n");
      longest.push_back(worst);
    }
    std::printf("4000 x 3000 JPEG: UI thread held at most %.2f ms at a time (< 16)\n", median(longest));
  }

  // 4. A self-drawn table of 200 rows × 10 columns with spans.
  {
    QString html = QStringLiteral("<table>");
    for (int r = 0; r < 200; ++r) {
      html += QStringLiteral("<tr>");
      for (int c = 0; c < 10; ++c) {
        // This place is already taken by the rowspan cell of the row above: row 5 opens it at
        // column 3 and row 6 leaves it out.
        if (r % 5 == 1 && c == 3) continue;
        if (r % 9 == 0 && c == 7) {
          html += QStringLiteral("<td colspan=\"2\">joint %1 wide</td>").arg(r);
          // Together with the loop's own step this passes over column 8, which the wide cell
          // covers, so the next cell is column 9.
          ++c;
          continue;
        }
        html += r % 5 == 0 && c == 3 ? QStringLiteral("<td rowspan=\"2\">stand %1</td>").arg(r)
                                     : QStringLiteral("<td>r%1 c%2 9.625</td>").arg(r).arg(c);
      }
      html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");
    std::vector<double> t;
    for (int r = 0; r < rounds; ++r) {
      // A new view in each round, so the table to be laid out is a new object and has no layout
      // left from the round before.
      VellumConfig c;
      c.look = std::make_shared<const VellumLook>(VellumLook::defaults());
      c.style = c.look->body;
      c.services = std::make_shared<ViewServices>(std::make_shared<NullTimers>());
      IncrementalMdView view(c);
      view.setText(html, false);
      // The table is a child somewhere below the view. A null result means the view made no
      // HtmlTableLayout for this markup, and the rounds stop there.
      auto* table = view.findChild<HtmlTableLayout*>();
      if (!table) {
        std::printf("  (no self-drawn table)\n");
        break;
      }
      // Only the layout is timed. Reading the HTML and building the view were done by setText.
      t.push_back(timeMs([&] { table->layoutFor(0, std::numeric_limits<double>::infinity()); }));
    }
    std::printf("layout of a 200 x 10 self-drawn table with spans: %.2f ms (< 20)\n", median(t));
  }
  return 0;
}
