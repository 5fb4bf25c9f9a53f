// The chat panel while a reply streams, the reply reader, and a large workbook attached.
//
// - One refresh of the message list with 200 messages while the last reply (growing to
//   20,000 characters) streams, scrolled to its end: only the rows on screen are built, the
//   reply grows in place. rebuild_ms is the refresh with Qt's layout of the rows it asked
//   for; paint_ms the painting that follows; built_rows the rows that exist as widgets.
// - parseReply of a 50 KB reply with highlights, warnings and next steps.
// - The text of a large workbook read off the UI thread: the longest gap of a 5 ms UI timer
//   while it is read (counter ui_gap_ms), beside `unzip -p` of the same parts (unzip_ms). The
//   text must hold every row, or the case fails: it would have timed a refusal or a cut.

#include "features/assistant/fake_agent_panel.h"  // the tests' stand-in for the service
#include "features/assistant/chat_attachments.h"
#include "features/assistant/markdown_reply.h"
#include "features/assistant/message_list.h"
#include "features/assistant/reply_markup.h"
#include "support/run_until.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

namespace {

QString replyOf(int chars) {
  const QString piece =
      QStringLiteral("Kill mud weight is <hl>11.4 ppg</hl>; check the <warn>MAASP</warn> before you pump. ");
  QString out;
  while (out.size() < chars) out += piece;
  out.truncate(chars);
  return out;
}

void BM_ListRefreshWhileStreaming(benchmark::State& state) {
  MarkdownReply::setLoader([](std::function<void(QString)>) {});  // the plain form: what costs most per change
  FakeAgentPanel service;
  for (int i = 0; i < 100; ++i) {
    service.add(ChatRole::user, QStringLiteral("Question %1 about the trip tank").arg(i));
    service.add(ChatRole::assistant, replyOf(600));
  }
  ChatMessage& live = service.add(ChatRole::assistant, QString());
  live.isStreaming = true;
  ChatMessageList list(&service, {});
  list.resize(520, 800);
  list.show();
  list.scrollToBottom();
  QCoreApplication::processEvents();
  // Arg 1: paragraphs of about 400 characters, as replies are written; arg 0: one paragraph;
  // arg 2: a reply of 2,000 characters (how the cost follows the reply's length).
  QString full = replyOf(state.range(0) == 2 ? 2000 : 20000);
  if (state.range(0) == 1)
    for (qsizetype i = 400; i < full.size(); i += 400) full[i] = QLatin1Char('\n');
  int at = 0;
  const int before = list.rowBuilds();
  double refreshMs = 0, layoutMs = 0, paintMs = 0;
  QElapsedTimer t;
  for (auto _ : state) {
    at = at + 40 > full.size() ? 40 : at + 40;
    service.chat.last().content = full.left(at);
    t.start();
    list.refresh();
    refreshMs += t.nsecsElapsed() / 1e6;
    t.start();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);  // the layout pass the rebuild asks for
    layoutMs += t.nsecsElapsed() / 1e6;
    t.start();
    QCoreApplication::processEvents();  // painting the rows on screen
    paintMs += t.nsecsElapsed() / 1e6;
  }
  state.counters["rows_rebuilt"] = list.rowBuilds() - before;
  state.counters["refresh_ms"] = refreshMs / double(state.iterations());
  state.counters["layout_ms"] = layoutMs / double(state.iterations());
  state.counters["rebuild_ms"] = (refreshMs + layoutMs) / double(state.iterations());
  state.counters["built_rows"] = list.builtRows();
  state.counters["paint_ms"] = paintMs / double(state.iterations());
  MarkdownReply::setLoader({});
}
BENCHMARK(BM_ListRefreshWhileStreaming)->Arg(1)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_ParseReply50KB(benchmark::State& state) {
  QString text = replyOf(50 * 1024);
  text += QStringLiteral("\n<next>Fill the kill sheet</next>\n<next>Export as PDF</next>");
  for (auto _ : state) benchmark::DoNotOptimize(parseReply(text, true));
  state.SetBytesProcessed(int64_t(state.iterations()) * text.size() * 2);
}
BENCHMARK(BM_ParseReply50KB)->Unit(benchmark::kMicrosecond);

QString makeWorkbook(const QString& dir, int rows) {
  const QString path = dir + QStringLiteral("/book.xlsx");
  lxw_workbook* wb = workbook_new(path.toUtf8().constData());
  lxw_worksheet* ws = workbook_add_worksheet(wb, "Tally");
  for (int r = 0; r < rows; ++r) {
    worksheet_write_number(ws, r, 0, r, nullptr);
    worksheet_write_number(ws, r, 1, 29.5 + (r % 97) * 0.013, nullptr);
    worksheet_write_string(ws, r, 2, QByteArray("SN-" + QByteArray::number(r * 7919 % 1000003)).constData(), nullptr);
    for (int c = 3; c < 10; ++c) worksheet_write_number(ws, r, c, (r * (c + 3)) % 1009 * 0.37, nullptr);
  }
  workbook_close(wb);
  return path;
}

void BM_WorkbookOffTheUiThread(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = makeWorkbook(dir.path(), int(state.range(0)));
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  const QByteArray bytes = f.readAll();
  double worstGap = 0, unzipMs = 0;
  QString text;
  for (auto _ : state) {
    AttachmentIntake intake;
    std::optional<AttachedFile> out;
    bool done = false;
    QElapsedTimer since;
    since.start();
    qint64 last = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      const qint64 now = since.elapsed();
      worstGap = std::max(worstGap, double(now - last));
      last = now;
    });
    tick.start();
    auto run = [](AttachmentIntake* in, QByteArray b, std::optional<AttachedFile>* o, bool* d) -> QCoro::Task<void> {
      auto making = in->attachmentFrom(QStringLiteral("book.xlsx"), b);
      *o = co_await making;
      *d = true;
    };
    auto task = run(&intake, bytes, &out, &done);
    runUntil([&] { return done; }, 120000);
    tick.stop();
    text = out && out->extractedText ? *out->extractedText : QString();
  }
  // The work this names is the text of every row: a refused or cut workbook (over the
  // package bounds, or past the characters an attachment carries) would time something else.
  const int rows = int(state.range(0));
  const qsizetype lines = text.isEmpty() ? 0 : text.count(QLatin1Char('\n')) + 1;
  const QString lastLine = text.section(QLatin1Char('\n'), -1);
  if (lines != rows || !lastLine.startsWith(QString::number(rows - 1) + QLatin1Char('\t')) ||
      !lastLine.contains(QStringLiteral("SN-%1").arg(qint64(rows - 1) * 7919 % 1000003))) {
    state.SkipWithError(
        qPrintable(QStringLiteral("not the text of every row: %1 lines of %2 rows, %3 characters (\"%4\")")
                       .arg(lines)
                       .arg(rows)
                       .arg(text.size())
                       .arg(text.left(60))));
    return;
  }
  QElapsedTimer t;
  t.start();
  QProcess unzip;
  unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QStringLiteral("xl/worksheets/sheet1.xml"),
                                        QStringLiteral("xl/sharedStrings.xml")});
  unzip.waitForFinished(120000);
  unzipMs = unzip.exitStatus() == QProcess::NormalExit ? double(t.elapsed()) : -1;
  state.counters["file_MiB"] = double(bytes.size()) / (1024 * 1024);
  state.counters["ui_gap_ms"] = worstGap;
  state.counters["unzip_ms"] = unzipMs;
  state.counters["text_chars"] = double(text.size());
}
// 14,000 rows is about the most whose every row fits in the text an attachment carries
// (1,000,000 characters; 30,000 rows are cut at about 14,500); at 150,000 rows the sheet's
// part is past the package bounds and the workbook is refused.
BENCHMARK(BM_WorkbookOffTheUiThread)->Arg(5000)->Arg(14000)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
