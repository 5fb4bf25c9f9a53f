/*
 * Loads the user's saved records, reshapes them into rows under the assistant's names, and returns
 * them as JSON or as a base64 file. query and exportData both check their input and then go
 * through records, which picks the source, filters and builds the rows. Most kinds come from load,
 * that is from the replaceable loader or else the cloud store or guest data, while trip sheets
 * come from a lookup of AgentLookups. The csv, xlsx and pdf writers share columnsOf and cellsOf,
 * so a table has the same columns in each format.
 */
#include "agent/tools/saved_records.h"

#include "agent/bridge/agent_lookups.h"
#include "core/auth/app_owner.h"
#include "core/auth/guest_data.h"
#include "core/cloud/firebase_ready.h"
#include "core/export/office_tools.h"
#include "core/platform/document_store.h"
#include "core/runtime/clock.h"
#include "core/utils/json.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>

namespace {

// Kept inside a function so that it is built on first use. An empty std::function tests as false,
// which sends load to the app's own store.
SavedRecords::Loader& loader() {
  static SavedRecords::Loader l;
  return l;
}

QCoro::Task<std::vector<Json>> storeLoad(QString collection) {
  std::vector<Json> out;
  try {
    if (const std::optional<CloudUser> user = FirebaseReady::currentUser(); user && DocumentStore::registered()) {
      auto reading =
          DocumentStore::registered()->queryCollection(QStringLiteral("users/%1/%2").arg(user->uid, collection));
      const std::vector<StoredDocument> docs = co_await reading;
      for (const StoredDocument& d : docs) {
        // A document whose data is not a map becomes an empty one, so it still yields a record
        // with its id. The document's id replaces an "id" field in the data.
        Json m = d.data.is_object() ? d.data : Json::object();
        m["id"] = json::toStd(d.id);
        out.push_back(std::move(m));
      }
    } else if (GuestData::allows(collection)) {
      out = GuestData::list(collection);
    }
  } catch (...) {
    out.clear();  // a failed read counts as no records
  }
  co_return out;
}

// The task is held in a local variable while it is awaited, so it lives until the result is there.
QCoro::Task<std::vector<Json>> load(QString collection) {
  if (loader()) {
    auto loading = loader()(collection);
    co_return co_await loading;
  }
  auto loading = storeLoad(collection);
  co_return co_await loading;
}

// A missing key or a value that is not a list counts as 0, so an incomplete record still gives a
// full row.
size_t savedCountOf(const Json& m, const char* key) {
  const Json* v = json::find(m, key);
  return v && v->is_array() ? v->size() : 0;
}

Json savedValueOf(const Json& m, const char* key) { return m.value(key, Json(nullptr)); }

QString lowerText(const Json& m, const char* key) { return json::textOr(m, key).toLower(); }

// Pairs of (the name the assistant reads, the record's own key), in the order of the row.
using FieldNames = std::initializer_list<std::pair<const char*, const char*>>;

// Adds the record's values (null where unset) under the assistant's names.
void copyValues(Json& row, const Json& m, FieldNames fields) {
  for (const auto& [to, from] : fields) row[to] = savedValueOf(m, from);
}

// Adds the lengths of the record's lists (0 where unset) under the assistant's names.
void copyCounts(Json& row, const Json& m, FieldNames fields) {
  for (const auto& [to, from] : fields) row[to] = savedCountOf(m, from);
}

// The columns of a table of records: the first record's keys in their order.
QStringList columnsOf(const std::vector<Json>& records) {
  // Calls front(), so the list must not be empty: csv and pdf return early on an empty list, and
  // xlsx skips its rows. The names come from the first record alone, which suits rows built with
  // the same keys.
  QStringList columns;
  for (auto it = records.front().begin(); it != records.front().end(); ++it) columns << json::toQ(it.key());
  return columns;
}

// One record's cells under the columns (empty where it lacks a column).
QStringList cellsOf(const Json& record, const QStringList& columns) {
  QStringList cells;
  for (const QString& c : columns) cells << SavedRecords::cellText(record.value(json::toStd(c), Json(nullptr)));
  return cells;
}

}  // namespace

void SavedRecords::setLoader(Loader l) { loader() = std::move(l); }

// Each branch builds the rows of one kind, and a kind that matches none gives an empty list. The
// well filter is a case-blind "contains" test: "smith" finds "Smith 4H". It is applied to kill,
// volume and trip sheets only.
QCoro::Task<std::vector<Json>> SavedRecords::records(QString kind, Json filters) {
  if (!filters.is_object()) filters = Json::object();
  const QString well = json::textOr(filters, "well_name").trimmed().toLower();
  std::vector<Json> out;
  if (kind == QLatin1String("kill_sheets")) {
    auto loading = load(kind);
    for (const Json& m : co_await loading) {
      // A kill sheet is known by its document id, so the id serves as its name and is also what
      // the well filter searches.
      const QString name = json::textOr(m, "id");
      if (!well.isEmpty() && !name.toLower().contains(well)) continue;
      out.push_back(Json{{"name", json::toStd(name)},
                         {"modified_at", savedValueOf(m, "modifiedAt")},
                         {"sections", savedCountOf(m, "casings") + savedCountOf(m, "holes")},
                         {"drill_string_components", savedCountOf(m, "drillStrings")},
                         {"pumps", savedCountOf(m, "mudPumps")}});
    }
  } else if (kind == QLatin1String("volume_sheets")) {
    auto loading = load(kind);
    std::vector<Json> sheets = co_await loading;
    // Newest first, by comparing the stamps as text. That follows time as long as they share one
    // sortable layout, such as ISO 8601. The stable sort keeps equal stamps in the order they were
    // loaded.
    std::stable_sort(sheets.begin(), sheets.end(), [](const Json& a, const Json& b) {
      return json::textOr(a, "modifiedAt") > json::textOr(b, "modifiedAt");
    });
    for (const Json& m : sheets) {
      // Either the well name or the sheet's own name may match, so a sheet without a well name can
      // still be found.
      if (!well.isEmpty() && !lowerText(m, "wellName").contains(well) && !lowerText(m, "name").contains(well)) continue;
      Json row = Json::object();
      copyValues(row, m,
                 {{"id", "id"},
                  {"name", "name"},
                  {"well_name", "wellName"},
                  {"rig_name", "rigName"},
                  {"date", "date"},
                  {"modified_at", "modifiedAt"}});
      copyCounts(row, m,
                 {{"well_sections", "wellSections"},
                  {"drill_string_components", "stringComponents"},
                  {"mud_pumps", "mudPumps"},
                  {"extra_volumes", "extraVolumes"}});
      out.push_back(std::move(row));
    }
  } else if (kind == QLatin1String("trip_sheets")) {
    // Trip sheets do not pass through load, so a loader set with setLoader has no effect on them.
    // With no lookup registered the list stays empty.
    const TripRecordsLookup& tripRecords = AgentLookups::tripRecords();
    std::vector<Json> sheets;
    if (tripRecords) {
      auto loading = tripRecords();
      sheets = co_await loading;
    }
    const QString operation = json::textOr(filters, "operation");
    for (const Json& m : sheets) {
      if (!well.isEmpty() && !lowerText(m, "well_name").contains(well) && !lowerText(m, "rig_name").contains(well))
        continue;
      // Unlike the well filter, this one needs the exact text, case included.
      if (!operation.isEmpty() && json::textOr(m, "operation") != operation) continue;
      // Passed on unchanged: these maps already use names such as well_name.
      out.push_back(m);
    }
  } else if (kind == QLatin1String("mud_pumps")) {
    auto loading = load(kind);
    for (const Json& m : co_await loading) {
      // Only a numeric 0 reads as triplex. Another number, a text or a missing type gives duplex.
      const Json* type = json::find(m, "type");
      Json row = Json::object();
      copyValues(row, m, {{"id", "id"}, {"name", "name"}});
      row["type"] = type && type->is_number() && type->get<double>() == 0 ? "triplex" : "duplex";
      copyValues(row, m,
                 {{"manufacturer", "manufacturer"},
                  {"model", "model"},
                  {"liner_id_in", "linerId"},
                  {"stroke_length_in", "strokeLength"},
                  {"efficiency_pct", "efficiency"},
                  {"max_pressure_psi", "maxPressure"},
                  {"remarks", "remarks"}});
      out.push_back(std::move(row));
    }
  } else if (kind == QLatin1String("mud_tanks")) {
    auto loading = load(kind);
    for (const Json& m : co_await loading) {
      Json tanks = Json::array();
      if (const Json* list = json::list(m, "tanks"))
        for (const Json& t : *list) {
          // Capacity is barrels per foot times depth, written as text with one decimal: 20.5 and 8
          // give "164.0". If either number is missing the capacity is null rather than 0, so an
          // unknown size does not look like an empty tank.
          const std::optional<double> perFt = json::real(t, "capacityPerFt"), depth = json::real(t, "depth");
          tanks.push_back(
              Json{{"name", savedValueOf(t, "name")},
                   {"capacity_bbl",
                    perFt && depth ? Json(json::toStd(QString::number(*perFt * *depth, 'f', 1))) : Json(nullptr)},
                   {"current_volume_bbl", savedValueOf(t, "currentVolume")},
                   {"mud_weight_ppg", savedValueOf(t, "weight")},
                   {"mud_type", savedValueOf(t, "mudTypeId")},
                   {"is_active", savedValueOf(t, "isActive")}});
        }
      // One row per system with its tanks nested inside. A system without a tank list still
      // appears, with tank_count 0.
      out.push_back(Json{{"system_id", savedValueOf(m, "id")},
                         {"system_name", savedValueOf(m, "name")},
                         {"tank_count", tanks.size()},
                         {"tanks", tanks}});
    }
  } else if (kind == QLatin1String("datasheets")) {
    // A case-blind part of the type is enough: "drill" matches "Drill Pipe".
    const QString type = json::textOr(filters, "type").toLower();
    auto loading = load(kind);
    for (const Json& m : co_await loading) {
      if (!type.isEmpty() && !lowerText(m, "type").contains(type)) continue;
      Json row = Json::object();
      copyValues(row, m,
                 {{"id", "id"},
                  {"type", "type"},
                  {"size", "size"},
                  {"nominal_weight_lbft", "nominalWeight"},
                  {"grade", "grade"},
                  {"thread", "thread"},
                  {"pipe_id_in", "pipeID"},
                  {"od_in", "toolJointOD"},
                  {"fluid_capacity_bblft", "fluidCapacity"},
                  {"fluid_displacement_bblft", "fluidDisplacement"},
                  {"is_custom", "isCustom"}});
      out.push_back(std::move(row));
    }
  }
  co_return out;
}

// Every check comes before the read, so a bad request costs no load. The errors go back as maps
// the model can read and correct.
QCoro::Task<Json> SavedRecords::query(Json input) {
  static const QStringList kinds{"kill_sheets", "volume_sheets", "trip_sheets", "mud_pumps", "mud_tanks", "datasheets"};
  const Json* typeIn = json::find(input, "query_type");
  if (typeIn && !typeIn->is_null() && !typeIn->is_string()) co_return Json{{"error", "query_type must be a text."}};
  const QString kind = json::textOr(input, "query_type");
  long long limit = 10;
  if (const Json* l = json::find(input, "limit"); l && !l->is_null()) {
    // A number that is not whole, or a value that is no number, is an error, while a whole number
    // out of range is pulled in: 0 becomes 1 and 500 becomes 50. A null or missing limit means 10.
    const std::optional<long long> whole = l->is_number() ? json::asWhole(*l) : std::nullopt;
    if (!whole) co_return Json{{"error", "limit must be a whole number."}, {"field", "limit"}};
    limit = std::clamp<long long>(*whole, 1, 50);
  }
  const Json* filters = json::find(input, "filters");
  if (filters && !filters->is_null() && !filters->is_object())
    co_return Json{{"error", "filters must be a map."}, {"field", "filters"}};
  if (!kinds.contains(kind))
    co_return Json{{"error", json::toStd(QStringLiteral("Unknown query_type: \"%1\"").arg(kind))}};
  // Filters given as null get through the check above; records turns them into an empty map.
  auto reading = records(kind, filters ? *filters : Json::object());
  const std::vector<Json> found = co_await reading;
  Json data = Json::array();
  // Only the rows are cut. With 120 matches and a limit of 10, total_found is 120 and returned is
  // 10, so the model can tell that there are more.
  for (size_t i = 0; i < found.size() && static_cast<long long>(i) < limit; ++i) data.push_back(found[i]);
  co_return Json{
      {"query_type", json::toStd(kind)}, {"total_found", found.size()}, {"returned", data.size()}, {"data", data}};
}

// Turns a JSON value into the text of one table cell, shared by the three file formats. Null
// becomes an empty text, which pdf later shows as a dash.
QString SavedRecords::cellText(const Json& v) {
  if (v.is_null()) return QString();
  if (v.is_string()) return json::toQ(v.get<std::string>());
  if (v.is_boolean()) return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  if (v.is_number_integer() || v.is_number_unsigned()) return json::toQ(v.dump());
  if (v.is_number_float()) {
    const double d = v.get<double>();
    // A whole value stored as a float keeps one decimal, so 5.0 reads "5.0", while 12.25 goes
    // through dump. From 1e15 up dump is used as well, which avoids a long row of digits.
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) return QString::number(d, 'f', 1);
    return json::toQ(v.dump());
  }
  // Lists and maps are written out by recursion into a single cell: a list of 1 and 2 gives "[1,
  // 2]", and a tank map gives "{name: A, ...}".
  QStringList parts;
  if (v.is_array()) {
    for (const Json& x : v) parts << cellText(x);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
  }
  for (auto it = v.begin(); it != v.end(); ++it)
    parts << json::toQ(it.key()) + QStringLiteral(": ") + cellText(it.value());
  return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

// No records give no bytes at all, not even a header line, since the columns come from the first
// record.
QByteArray SavedRecords::csv(const std::vector<Json>& records) {
  if (records.empty()) return {};
  auto cell = [](const QString& t) {
    // A cell with a comma, a quote or a line feed is put in quotes and its own quotes are doubled,
    // so that it stays one field: 9 5/8" pipe becomes "9 5/8"" pipe".
    if (t.contains(QLatin1Char(',')) || t.contains(QLatin1Char('"')) || t.contains(QLatin1Char('\n'))) {
      QString q = t;
      q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
      return QLatin1Char('"') + q + QLatin1Char('"');
    }
    return t;
  };
  const QStringList columns = columnsOf(records);
  QString out;
  auto line = [&](const QStringList& texts) {
    QStringList cells;
    for (const QString& t : texts) cells << cell(t);
    out += cells.join(QLatin1Char(',')) + QLatin1Char('\n');
  };
  line(columns);
  for (const Json& r : records) line(cellsOf(r, columns));
  return out.toUtf8();
}

std::optional<QByteArray> SavedRecords::xlsx(const std::vector<Json>& records, const QString& title) {
  // Excel takes sheet names of at most 31 characters and refuses the characters below. Each is
  // replaced by one space, so the length stays within the limit. A name left blank falls back to
  // Sheet1.
  QString sheetName = title.left(31);
  for (const QChar bad : {QLatin1Char('['), QLatin1Char(']'), QLatin1Char(':'), QLatin1Char('*'), QLatin1Char('?'),
                          QLatin1Char('/'), QLatin1Char('\\')})
    sheetName.replace(bad, QLatin1Char(' '));
  if (sheetName.trimmed().isEmpty()) sheetName = QStringLiteral("Sheet1");
  QString rows;
  auto column = [](int i) {
    QString name;
    // Column letters count in base 26 without a zero, hence the step up by one first. Index 0
    // gives A and 25 gives Z. Index 26 becomes 27, which yields A, then (27 - 1) / 26 = 1 yields
    // another A: "AA".
    for (++i; i > 0; i = (i - 1) / 26) name.prepend(QChar('A' + (i - 1) % 26));
    return name;
  };
  // Every cell is an inline string, numbers included, so the workbook needs no shared-string or
  // style part. The cell text is filled in by the last arg call, so a "%1" inside it is not taken
  // for a placeholder.
  auto row = [&](int r, const QStringList& cells) {
    QString x = QStringLiteral("<row r=\"%1\">").arg(r);
    for (int c = 0; c < cells.size(); ++c)
      x += QStringLiteral("<c r=\"%1%2\" t=\"inlineStr\"><is><t xml:space=\"preserve\">%3</t></is></c>")
               .arg(column(c))
               .arg(r)
               .arg(xmlText(cells[c]));
    return x + QStringLiteral("</row>");
  };
  // Without records the sheet has no rows, yet the workbook is still made.
  if (!records.empty()) {
    const QStringList columns = columnsOf(records);
    rows += row(1, columns);
    // Sheet rows count from 1 and the header takes row 1, so the data starts at 2.
    int r = 2;
    for (const Json& rec : records) rows += row(r++, cellsOf(rec, columns));
  }
  const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  // The parts refer to each other by path and id: the content types name the workbook and the
  // sheet, the package relations lead to the workbook, and its r:id "rId1" is resolved in
  // xl/_rels/workbook.xml.rels to sheet1.xml. When a part is renamed or added, change all of these
  // together.
  PackageParts parts{
      {"[Content_Types].xml",
       head +
           "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
           "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
           "ContentType=\"application/xml\"/><Override PartName=\"/xl/workbook.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/><Override "
           "PartName=\"/xl/worksheets/sheet1.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>"},
      {"_rels/.rels",
       head + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
              "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
              "Target=\"xl/workbook.xml\"/></Relationships>"},
      {"xl/workbook.xml",
       head +
           "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets><sheet name=\"" +
           xmlText(sheetName).toUtf8() + "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       head + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
              "Id=\"rId1\" "
              "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
              "Target=\"worksheets/sheet1.xml\"/></Relationships>"},
      {"xl/worksheets/sheet1.xml",
       head + "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
           rows.toUtf8() + "</sheetData></worksheet>"},
  };
  // Empty bytes mean the package could not be made; exportData then falls back to CSV.
  const QByteArray bytes = zipParts(parts);
  if (bytes.isEmpty()) return std::nullopt;
  return bytes;
}

// Draws straight onto the pages: a title, a line with time and count, then a table with equal
// columns. Without records it makes one portrait page that says so.
QByteArray SavedRecords::pdf(const std::vector<Json>& records, const QString& title) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  writer.setResolution(72);  // one unit a point
  writer.setTitle(title);
  if (records.empty()) {
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Portrait);
    writer.setPageMargins(QMarginsF(56.7, 56.7, 56.7, 56.7), QPageLayout::Point);
    QPainter p(&writer);
    p.drawText(QRectF(0, 0, writer.width(), writer.height()), Qt::AlignCenter,
               QStringLiteral("No data found for: ") + title);
    p.end();
    return bytes;
  }
  // The page is set up before the painter opens, so the first page already has this layout. The
  // width and height read below are the area inside the margins: landscape A4 is about 842 by 595
  // points, which leaves about 794 by 547.
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setPageOrientation(QPageLayout::Landscape);
  writer.setPageMargins(QMarginsF(24, 24, 24, 24), QPageLayout::Point);
  QPainter p(&writer);
  const double width = writer.width(), height = writer.height();
  const QStringList columns = columnsOf(records);
  // All columns are equally wide: 11 columns on 794 points get about 72 each. The lower bound of 1
  // prevents a division by zero when the first record has no keys.
  const double colWidth = width / std::max<qsizetype>(1, columns.size());
  double y = 0;
  QFont bold = p.font();
  bold.setBold(true);
  bold.setPointSizeF(16);
  p.setFont(bold);
  p.drawText(QRectF(0, y, width, 22), Qt::AlignLeft | Qt::AlignVCenter, title);
  y += 22 + 6;
  QFont small = p.font();
  small.setBold(false);
  small.setPointSizeF(9);
  p.setFont(small);
  p.setPen(QColor(0x75, 0x75, 0x75));
  p.drawText(QRectF(0, y, width, 12), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Generated: %1  ·  %2 records")
                 .arg(Clock::instance().now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")))
                 .arg(records.size()));
  // The table starts at 28 + 26 = 54 points from the top of the first page.
  y += 12 + 14;
  const double rowHeight = 7 + 6 + 2;
  auto drawRow = [&](const QStringList& cells, bool header, bool odd) {
    // A row that would cross the bottom edge starts a new page at the top. The header row is drawn
    // once, on the first page.
    if (y + rowHeight > height) {
      writer.newPage();
      y = 0;
    }
    for (int c = 0; c < cells.size(); ++c) {
      const QRectF cell(c * colWidth, y, colWidth, rowHeight);
      // Background, border and text are drawn in this order, since each would otherwise be covered
      // by the one before it.
      p.fillRect(cell, header ? QColor(0x45, 0x5A, 0x64) : odd ? QColor(0xF5, 0xF5, 0xF5) : QColor(Qt::white));
      p.setPen(QPen(QColor(0xE0, 0xE0, 0xE0), 0.5));
      p.drawRect(cell);
      QFont f = p.font();
      f.setBold(header);
      f.setPointSizeF(header ? 8 : 7);
      // The font must be set before the text is cut, because fontMetrics measures with the
      // painter's current font. The 8 taken off the column width is the inset of 4 on each side.
      p.setFont(f);
      p.setPen(header ? QColor(Qt::white) : QColor(Qt::black));
      p.drawText(cell.adjusted(4, 3, -4, -3), Qt::AlignLeft | Qt::AlignVCenter,
                 p.fontMetrics().elidedText(cells[c], Qt::ElideRight, int(colWidth - 8)));
    }
    y += rowHeight;
  };
  QStringList header;
  // The loop takes a copy of each name because replace changes it in place; columns must keep the
  // real keys, which cellsOf looks up below.
  for (QString c : columns) header << c.replace(QLatin1Char('_'), QLatin1Char(' '));
  drawRow(header, true, false);
  int i = 0;
  for (const Json& r : records) {
    QStringList cells = cellsOf(r, columns);
    for (QString& t : cells)
      if (t.isEmpty()) t = QStringLiteral("-");
    drawRow(cells, false, (i++ % 2) == 1);
  }
  // Ending the painter completes the document in the buffer, so bytes holds the whole file when it
  // is returned.
  p.end();
  return bytes;
}

QCoro::Task<Json> SavedRecords::exportData(Json input) {
  static const QStringList kinds{"kill_sheets", "volume_sheets", "trip_sheets", "mud_pumps", "mud_tanks", "datasheets"};
  try {
    const QString kind = json::textOr(input, "data_type");
    // A missing format means CSV, and the case is ignored, so "PDF" works too.
    const QString format = json::textOr(input, "format", QStringLiteral("csv")).toLower();
    const Json* titleIn = json::find(input, "title");
    if (titleIn && !titleIn->is_null() && !titleIn->is_string())
      co_return Json{{"error", "title must be a text."}, {"field", "title"}};
    const Json* filters = json::find(input, "filters");
    if (filters && !filters->is_null() && !filters->is_object())
      co_return Json{{"error", "filters must be a map."}, {"field", "filters"}};
    if (!kinds.contains(kind))
      co_return Json{{"error", json::toStd(QStringLiteral("Unknown data_type: \"%1\"").arg(kind))}};
    // A missing or empty title is built from the kind: "kill_sheets" gives "KILL SHEETS Export".
    QString title = json::textOr(input, "title");
    if (title.isEmpty())
      title = QString(kind).replace(QLatin1Char('_'), QLatin1Char(' ')).toUpper() + QStringLiteral(" Export");
    auto reading = records(kind, filters ? *filters : Json::object());
    std::vector<Json> found = co_await reading;
    // Cut before the file is written, so row_count gives the rows in the file, not the number
    // found.
    if (found.size() > 200) found.resize(200);
    // Colons are not allowed in Windows file names, so they become dashes, and 16 characters keep
    // the stamp to the minute: 2024-05-06T14:07:09 gives "kill-sheets-2024-05-06T14-07".
    QString stamp = Clock::instance().now().toLocalTime().toString(Qt::ISODate);
    stamp.replace(QLatin1Char(':'), QLatin1Char('-'));
    const QString base = QString(kind).replace(QLatin1Char('_'), QLatin1Char('-')) + QLatin1Char('-') + stamp.left(16);
    QByteArray bytes;
    // Kept apart from the requested format, because the XLSX fallback changes it. The file name
    // and the reported format follow what was really made.
    QString mime, delivered = format;
    if (format == QLatin1String("csv")) {
      bytes = csv(found);
      mime = QStringLiteral("text/csv");
    } else if (format == QLatin1String("xlsx")) {
      if (const std::optional<QByteArray> book = xlsx(found, title)) {
        bytes = *book;
        mime = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
      } else {
        // CSV bytes under an .xlsx name would fail the delivery check: deliver a CSV file.
        bytes = csv(found);
        mime = QStringLiteral("text/csv");
        delivered = QStringLiteral("csv");
      }
    } else if (format == QLatin1String("pdf")) {
      bytes = pdf(found, title);
      mime = QStringLiteral("application/pdf");
    } else {
      co_return Json{{"error", json::toStd(QStringLiteral("Unknown format: \"%1\"").arg(format))}};
    }
    // The bytes travel as base64 because a JSON string cannot carry raw binary such as a ZIP or
    // PDF.
    co_return Json{{"__export__",
                    {{"name", json::toStd(base + QLatin1Char('.') + delivered)},
                     {"mime", json::toStd(mime)},
                     {"format", json::toStd(delivered)},
                     {"row_count", found.size()},
                     {"data", bytes.toBase64().toStdString()}}}};
  } catch (const std::exception& e) {
    co_return Json{{"error", e.what()}};
  }
}
