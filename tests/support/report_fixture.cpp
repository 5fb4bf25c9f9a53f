#include "support/report_fixture.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>

namespace report_fixture {

QByteArray png(int width, int height, QColor color) {
  QImage img(width, height, QImage::Format_ARGB32);
  img.fill(color);
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return out;
}

QByteArray brokenPng() {
  QByteArray b = png(40, 40);
  b.truncate(60);
  return b;
}

QByteArray hugePng(int width, int height) {
  QImage img(width, 1, QImage::Format_Mono);
  img.fill(0);
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  // The header names the height; the data stays small. Only the size is read.
  out[20] = static_cast<char>((height >> 24) & 0xFF);
  out[21] = static_cast<char>((height >> 16) & 0xFF);
  out[22] = static_cast<char>((height >> 8) & 0xFF);
  out[23] = static_cast<char>(height & 0xFF);
  // The header's checksum covers its type and data (bytes 12 to 28).
  quint32 crc = 0xFFFFFFFFu;
  for (int i = 12; i < 29; ++i) {
    crc ^= static_cast<uchar>(out[i]);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  crc ^= 0xFFFFFFFFu;
  for (int k = 0; k < 4; ++k) out[29 + k] = static_cast<char>((crc >> (24 - 8 * k)) & 0xFF);
  return out;
}

namespace {

struct Words {
  QString title, well, rig, date, depth, mud, kill, icp, fcp, strokes, time, pumps, step, checkText, prepared;
};

Words wordsFor(Language l) {
  switch (l) {
    case Language::arabic:
      return {QStringLiteral("ورقة القتل – البئر أ/1"),
              QStringLiteral("البئر"),
              QStringLiteral("الحفارة"),
              QStringLiteral("التاريخ"),
              QStringLiteral("العمق"),
              QStringLiteral("وزن الطين"),
              QStringLiteral("وزن طين القتل"),
              QStringLiteral("ضغط الدوران الابتدائي"),
              QStringLiteral("ضغط الدوران النهائي"),
              QStringLiteral("الضربات"),
              QStringLiteral("الوقت"),
              QStringLiteral("المضخات"),
              QStringLiteral("خطوات الضغط"),
              QStringLiteral("تحقق من عمق الحذاء"),
              QStringLiteral("أعده")};
    case Language::chinese:
      return {QStringLiteral("压井单 – 井 A/1"),
              QStringLiteral("井名"),
              QStringLiteral("钻机"),
              QStringLiteral("日期"),
              QStringLiteral("深度"),
              QStringLiteral("泥浆比重"),
              QStringLiteral("压井泥浆比重"),
              QStringLiteral("初始循环压力"),
              QStringLiteral("最终循环压力"),
              QStringLiteral("冲数"),
              QStringLiteral("时间"),
              QStringLiteral("泵"),
              QStringLiteral("降压步骤"),
              QStringLiteral("检查套管鞋深度"),
              QStringLiteral("编制人")};
    case Language::english: break;
  }
  return {QStringLiteral("Kill sheet – Well A/1"),
          QStringLiteral("Well"),
          QStringLiteral("Rig"),
          QStringLiteral("Date"),
          QStringLiteral("Depth"),
          QStringLiteral("Mud weight"),
          QStringLiteral("Kill mud weight"),
          QStringLiteral("Initial circulating pressure"),
          QStringLiteral("Final circulating pressure"),
          QStringLiteral("Strokes"),
          QStringLiteral("Time"),
          QStringLiteral("Pumps"),
          QStringLiteral("Pressure steps"),
          QStringLiteral("Check the shoe depth"),
          QStringLiteral("Prepared by")};
}

ReportCell c(const QString& t, bool bold = false) {
  ReportCell cell;
  cell.text = t;
  cell.bold = bold;
  return cell;
}

}  // namespace

SheetReport killSheet(Language language) {
  const Words w = wordsFor(language);
  SheetReport r;
  r.sheetName = w.title;
  r.kind = QStringLiteral("kill_sheet");
  r.style = ReportStyle::engineeringPage;
  r.headerFields = {{w.well, QStringLiteral("A-1"), {}, false},
                    {w.rig, QStringLiteral("Rig 7"), {}, false},
                    {w.date, QStringLiteral("2026-03-07"), {}, false}};
  r.headline = {{w.kill, QStringLiteral("11.2"), QStringLiteral("ppg"), true},
                {w.icp, QStringLiteral("1250"), QStringLiteral("psi"), true},
                {w.fcp, QStringLiteral("690"), QStringLiteral("psi"), false},
                {w.strokes, QStringLiteral("2480"), QStringLiteral("stk"), false}};
  r.sections.push_back(
      ReportSection::fieldSection(w.depth,
                                  {{w.depth, QStringLiteral("10000"), QStringLiteral("ft"), false},
                                   {w.mud, QStringLiteral("10.5"), QStringLiteral("ppg"), false},
                                   {QStringLiteral("SIDPP"), QStringLiteral("400"), QStringLiteral("psi"), false},
                                   {QStringLiteral("SICP"), QStringLiteral("600"), QStringLiteral("psi"), false},
                                   {QStringLiteral("Empty"), QStringLiteral(" "), {}, false}},
                                  SectionRole::inputs, ReportZone::data));
  r.sections.push_back(ReportSection::fieldSection(
      w.kill,
      {{w.kill, QStringLiteral("11.2"), QStringLiteral("ppg"), true},
       {QStringLiteral("Surface to bit"), QStringLiteral("1160"), QStringLiteral("stk"), false},
       {QStringLiteral("Bit to shoe"), QStringLiteral("900"), QStringLiteral("stk"), false}},
      SectionRole::outputs, ReportZone::data));
  r.sections.push_back(
      ReportSection::fieldSection(w.pumps,
                                  {{QStringLiteral("SCR 1"), QStringLiteral("30 spm @ 450 psi"), {}, false},
                                   {QStringLiteral("Output"), QStringLiteral("0.1"), QStringLiteral("bbl/stk"), false}},
                                  SectionRole::inputs, ReportZone::wide));
  std::vector<ReportRow> steps;
  for (int i = 0; i < 13; ++i)
    steps.push_back(
        {c(QString::number(i * 200)), c(QString::number(1250 - i * 46)), c(QString()), c(QString::number(i * 5))});
  ReportSection table =
      ReportSection::table(w.step, {w.strokes, QStringLiteral("psi"), QStringLiteral("Blank"), w.time},
                           std::move(steps), ReportZone::pumping);
  table.writeIn = QStringLiteral("Actual");
  r.sections.push_back(table);
  ReportChart chart;
  chart.title = w.step;
  chart.xLabel = w.strokes;
  chart.yLabel = QStringLiteral("psi");
  for (int i = 0; i < 13; ++i) chart.points.push_back({i * 200.0, 1250.0 - i * 46});
  chart.note = QStringLiteral("FCP reached at 2400 strokes");
  r.chart = chart;
  for (int i = 1; i <= 7; ++i) r.checks.push_back(w.checkText + QStringLiteral(" ") + QString::number(i));
  r.notes = {{QStringLiteral("Shoe depth"), QStringLiteral("4500"), QStringLiteral("ft"), false},
             {QStringLiteral("LOT"), QStringLiteral("14.5"), QStringLiteral("ppg"), false},
             {QStringLiteral("Blank note"), QString(), {}, false}};
  r.signOff = {w.prepared, QStringLiteral("Checked by"), QStringLiteral("Shut-in time")};
  r.schematicPng = png(300, 760, QColor(40, 90, 160));
  return r;
}

SheetReport tally(int rows, Language language) {
  const Words w = wordsFor(language);
  SheetReport r;
  r.sheetName = language == Language::english ? QStringLiteral("Pipe tally") : w.title;
  r.kind = QStringLiteral("pipe_tally");
  r.headerFields = {{w.well, QStringLiteral("A-1"), {}, false}, {w.rig, QStringLiteral("Rig 7"), {}, false}};
  r.sections.push_back(
      ReportSection::fieldSection(QStringLiteral("Totals"),
                                  {{QStringLiteral("Joints"), QString::number(rows), {}, true},
                                   {QStringLiteral("Length"), QStringLiteral("15,240.50"), QStringLiteral("ft"), true}},
                                  SectionRole::outputs));
  std::vector<QString> headers = {
      QStringLiteral("#"),           QStringLiteral("Joint"),
      QStringLiteral("Length (ft)"), QStringLiteral("Running"),
      QStringLiteral("OD"),          QStringLiteral("ID"),
      QStringLiteral("Grade"),       QStringLiteral("Weight (lb/ft)"),
      QStringLiteral("Thread"),      language == Language::english ? QStringLiteral("Remarks") : w.checkText};
  std::vector<ReportRow> body;
  double running = 0;
  for (int i = 0; i < rows; ++i) {
    const double len = 30.0 + (i % 7) * 0.37;
    running += len;
    ReportRow row;
    row.push_back(c(QString::number(i + 1)));
    row.push_back(c(QStringLiteral("J-%1").arg(i + 1, 4, 10, QLatin1Char('0'))));
    row.push_back(c(QString::number(len, 'f', 2)));
    ReportCell run = c(QString::number(running, 'f', 2));
    run.formula = i == 0 ? QStringLiteral("=C{r}") : QStringLiteral("=D{p}+C{r}");
    row.push_back(run);
    row.push_back(c(QStringLiteral("5")));
    row.push_back(c(QStringLiteral("4.276")));
    row.push_back(c(QStringLiteral("G-105")));
    row.push_back(c(QStringLiteral("19.5")));
    row.push_back(c(QStringLiteral("NC50")));
    row.push_back(c(i % 9 == 0 ? (language == Language::english
                                      ? QStringLiteral("Hard-banded, inspected, tong marks on the box end")
                                      : w.checkText + QStringLiteral(" ") + w.checkText)
                               : QString()));
    if (i % 11 == 3) {
      ReportLook look;
      look.bold = true;
      look.color = 0xFFC62828;
      look.align = ReportAlign::center;
      row[6].look = look;
      row[6].fill = 0xFFFFF59D;
    }
    body.push_back(std::move(row));
  }
  ReportRow total;
  total.push_back(c(QString(), true));
  total.push_back(c(QStringLiteral("Total"), true));
  ReportCell sum = c(QString::number(running, 'f', 2), true);
  sum.formula = QStringLiteral("=SUM(C{first}:C{p})");
  total.push_back(sum);
  body.push_back(std::move(total));
  ReportSection t = ReportSection::table(QStringLiteral("Joints"), headers, std::move(body));
  t.headerFill = 0xFF37474F;
  t.headerText = 0xFFFFFFFF;
  t.rowTint = 0xFFF1F3F4;
  t.aligns =
      std::vector<std::optional<ReportAlign>>{ReportAlign::right, std::nullopt, ReportAlign::right, ReportAlign::right};
  r.sections.push_back(std::move(t));
  r.excelTableFirst = true;
  return r;
}

SheetReport edge() {
  SheetReport r;
  r.sheetName = QStringLiteral("..");
  r.kind = QStringLiteral("trip_sheet");
  QString nasty = QStringLiteral(
      "a\x01\x0b"
      "b]]><c>&\"'");
  nasty += QChar(0xD800);  // a lone surrogate
  nasty += QStringLiteral("d");
  nasty += QChar(0xFFFE);
  r.headerFields = {{nasty, nasty, nasty, true}, {QStringLiteral("CON"), QString(), {}, false}};
  r.headline = {{QStringLiteral("Empty"), QString(), {}, true}};
  r.sections.push_back(ReportSection::fieldSection(nasty, {{nasty, QString(40000, QLatin1Char('x')), {}, false}}));
  std::vector<ReportRow> ragged = {
      {c(nasty), c(QStringLiteral("1")), c(QStringLiteral("2")), c(QStringLiteral("extra"))},
      {},
      {c(QStringLiteral("only one"))}};
  ragged[0][1].formula = QStringLiteral("=HYPERLINK(\"http://x\",\"y\")");
  ragged[2][0].formula = QStringLiteral("=cmd|' /C calc'!A0");
  r.sections.push_back(ReportSection::table(nasty, {QStringLiteral("a/b\\c"), nasty}, ragged));
  r.sections.push_back(ReportSection::table(QStringLiteral("No headings"), {}, {{c(QStringLiteral("x"))}}));
  r.sections.push_back(ReportSection::table(QStringLiteral("No rows"), {QStringLiteral("A")}, {}));
  r.schematicPng = brokenPng();
  ReportChart chart;
  chart.title = nasty;
  chart.points = {{0, 0}, {std::nan(""), 5}, {1, INFINITY}, {2, 3}};
  r.chart = chart;
  r.checks = {nasty};
  r.signOff = {nasty};
  r.notes = {{nasty, nasty, nasty, false}};
  return r;
}

SheetReport random(unsigned seed) {
  QRandomGenerator g(seed);
  auto text = [&](int maxLen) {
    QString s;
    const int n = g.bounded(maxLen + 1);
    for (int i = 0; i < n; ++i) {
      const int pick = g.bounded(10);
      char16_t u;
      if (pick < 5) u = static_cast<char16_t>('a' + g.bounded(26));
      else if (pick == 5) u = static_cast<char16_t>(g.bounded(0x20));
      else if (pick == 6) u = static_cast<char16_t>(0x0627 + g.bounded(20));
      else if (pick == 7) u = static_cast<char16_t>(0x4E00 + g.bounded(200));
      else if (pick == 8) u = static_cast<char16_t>(g.bounded(2) ? 0xD800 + g.bounded(0x800) : ' ');
      else u = static_cast<char16_t>(QStringLiteral("<>&\"'=+-@,.0123456789]").at(g.bounded(22)).unicode());
      s += QChar(u);
    }
    return s;
  };
  SheetReport r;
  r.sheetName = text(30);
  r.kind = QStringLiteral("inventory");
  r.style = g.bounded(2) ? ReportStyle::engineeringPage : ReportStyle::standard;
  for (int i = g.bounded(4); i > 0; --i) r.headerFields.push_back({text(10), text(10), text(3), g.bounded(2) == 1});
  for (int i = g.bounded(4); i > 0; --i) r.headline.push_back({text(10), text(6), text(3), g.bounded(2) == 1});
  for (int s = g.bounded(5); s > 0; --s) {
    const auto zone = static_cast<ReportZone>(g.bounded(3));
    if (g.bounded(2)) {
      std::vector<ReportField> fields;
      for (int i = g.bounded(6); i > 0; --i) fields.push_back({text(12), text(12), text(4), g.bounded(3) == 0});
      r.sections.push_back(ReportSection::fieldSection(text(20), fields, static_cast<SectionRole>(g.bounded(2)), zone));
    } else {
      const int cols = g.bounded(1, 7);
      std::vector<QString> headers;
      for (int i = 0; i < cols; ++i) headers.push_back(text(15));
      std::vector<ReportRow> rows;
      for (int i = g.bounded(40); i > 0; --i) {
        ReportRow row;
        for (int j = g.bounded(cols + 2); j > 0; --j) {
          ReportCell cell = c(g.bounded(2) ? QString::number(g.generateDouble() * 1e6, 'f', g.bounded(4)) : text(25),
                              g.bounded(8) == 0);
          if (g.bounded(6) == 0) cell.formula = g.bounded(2) ? QStringLiteral("=SUM(A{first}:A{r-1})") : text(12);
          if (g.bounded(6) == 0) cell.fill = static_cast<long long>(g.generate());
          if (g.bounded(6) == 0) {
            ReportLook look;
            look.bold = g.bounded(2);
            look.size = g.bounded(3) ? std::optional<double>(g.bounded(6, 40)) : std::nullopt;
            look.color = static_cast<long long>(g.generate());
            look.align = static_cast<ReportAlign>(g.bounded(3));
            cell.look = look;
          }
          row.push_back(cell);
        }
        rows.push_back(row);
      }
      ReportSection t = ReportSection::table(text(20), headers, rows, zone);
      if (g.bounded(2)) t.writeIn = text(6);
      r.sections.push_back(t);
    }
  }
  if (g.bounded(2)) {
    ReportChart ch;
    ch.title = text(10);
    for (int i = g.bounded(10); i > 0; --i)
      ch.points.push_back({g.generateDouble() * 100 - 50, g.generateDouble() * 1e4});
    r.chart = ch;
  }
  for (int i = g.bounded(9); i > 0; --i) r.checks.push_back(text(40));
  for (int i = g.bounded(4); i > 0; --i) r.signOff.push_back(text(10));
  for (int i = g.bounded(4); i > 0; --i) r.notes.push_back({text(10), text(10), text(3), false});
  if (g.bounded(3) == 0) r.schematicPng = g.bounded(2) ? png(60, 120) : brokenPng();
  return r;
}

}  // namespace report_fixture
