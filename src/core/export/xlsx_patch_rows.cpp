// Rows inserted into and deleted from one worksheet, with every reference to them in the
// package following: cell formulas, shared formulas, ranges, rules, links, page breaks,
// defined names, charts, tables, drawings, note boxes and comments.

#include <QRegularExpression>
#include <QUrl>

#include <cstring>
#include <set>

#include "core/export/delivery_gate.h"
#include "core/export/xlsx_patch_book.h"
#include "core/utils/json.h"

namespace xlsx {

namespace {

// The package path of a relationship's target, from the folder of the part that holds it:
// the delivery check's own reading, so a patch follows exactly the links the check follows.
QString resolveTarget(const QString& folder, const QString& target) {
  return DeliveryGate::resolveLenient(folder, target);
}

// Gives an address such as Data!C7 for messages. The sheet name goes in unquoted, even when it
// holds spaces, so the result is not meant to be put into a formula.
QString place(const QString& sheet, int col, int row) {
  return sheet + QLatin1Char('!') + columnLetters(col) + QString::number(row);
}

// The two ways a reference can be lost: a deletion removes the row it names, and an insertion
// pushes it past the end of the sheet. shiftNames and shiftCharts leave this ending out of their
// entries.
QString brokenTail(const RowShift& move) {
  return move.deleting ? QStringLiteral(" in the deleted rows")
                       : QStringLiteral(", which would move below the last row");
}

QString textOf(pugi::xml_node n) { return innerQText(n); }

// A formula cell and its f element, as handles into the document, so a change through them changes
// the sheet itself. The column and row are those from before the move; moveCells renumbers the
// cells later.
struct FCell {
  pugi::xml_node cell, f;
  int col, row;
};

// Removes the marked elements (those under a marked one go with it).
void removeMarked(const std::vector<pugi::xml_node>& marked) {
  std::set<pugi::xml_node> all(marked.begin(), marked.end());
  for (pugi::xml_node n : marked) {
    bool under = false;
    for (pugi::xml_node p = n.parent(); p; p = p.parent())
      if (all.count(p)) under = true;
    if (!under) n.parent().remove_child(n);
  }
}

}  // namespace

// Rewrites the formulas of one sheet, which may be the sheet whose rows move or another one that
// refers to it. A first pass sorts formula cells into shared groups and plain ones, then each kind
// is shifted. Cell addresses are read but not changed here, so this must run before moveCells.
// Lost references go to breaking, where moveRows turns them into one refusal, and grown ranges go
// to notes. Returns whether the document was changed.
bool shiftCells(pugi::xml_document& doc, const QString& sheet, const RowShift& move, QStringList& breaking,
                QStringList& notes) {
  pugi::xml_node data = child(doc.document_element(), "sheetData");
  if (!data) return false;
  // On a sheet other than the moved one the cells keep their rows, and just the references inside
  // their formulas can change.
  const bool moved = move.targets(sheet);
  std::vector<FCell> plain;
  std::map<std::string, std::vector<FCell>> groups;
  // Keeps the groups in the order the sheet shows them, so messages follow the sheet. The map
  // alone would sort the ids as text, with "10" before "2".
  std::vector<std::string> groupOrder;
  for (pugi::xml_node r = data.first_child(); r; r = r.next_sibling()) {
    if (!isNamed(r, "row")) continue;
    for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
      if (!isNamed(c, "c")) continue;
      pugi::xml_node f = child(c, "f");
      if (!f) continue;
      const auto pos = xlsxCellPos(c.attribute("r").value());
      if (!pos)
        throw XlsxRefused(QStringLiteral("sheet \"") + sheet + QStringLiteral("\" has a formula cell with no address"));
      const FCell fc{c, f, pos->col, pos->row};
      // A cell marked shared but without a group id has nothing to be tied to, so it is handled as
      // a plain formula.
      if (std::strcmp(f.attribute("t").value(), "shared") == 0 && f.attribute("si")) {
        const std::string si = f.attribute("si").value();
        if (!groups.count(si)) groupOrder.push_back(si);
        groups[si].push_back(fc);
      } else {
        plain.push_back(fc);
      }
    }
  }
  // The row a cell of this sheet will have after the move, or nothing when the move leaves it no
  // row. On other sheets it is the row itself.
  auto newRow = [&](int r) -> std::optional<int> { return moved ? move.row(r) : std::optional<int>(r); };
  bool changed = false;
  auto entry = [&](const FCell& c, const QString& formula, const QStringList& refs) {
    breaking << place(sheet, c.col, c.row) + QStringLiteral(" (=") + formula + QStringLiteral(") refers to ") +
                    refs.join(QStringLiteral(", ")) + brokenTail(move);
  };
  for (const std::string& si : groupOrder) {
    const auto& members = groups[si];
    const FCell* master = nullptr;
    // The master is the member that carries both the group's range and the formula text. There is
    // no early exit, so if several qualify the last one is used.
    for (const FCell& m : members)
      if (m.f.attribute("ref") && !innerText(m.f).empty()) master = &m;
    // With no master there is no text to derive the members' formulas from, so the group is left
    // as it stands.
    if (!master) continue;
    const QString F = textOf(master->f);
    const int g = master->row, b = master->col;
    const auto masterNew = newRow(g);
    // Says whether the group can stay shared. That needs the master and each member to survive,
    // all of them to move by the same number of rows, and the shifted master formula to still
    // yield each member's shifted formula.
    bool stay = masterNew.has_value();
    // Runs parallel to members. An entry without a value marks a cell whose row is being deleted.
    std::vector<std::optional<QString>> shifted(members.size());
    for (size_t i = 0; i < members.size(); ++i) {
      const FCell& m = members[i];
      const auto nr = newRow(m.row);
      if (!nr) {
        stay = false;
        continue;
      }
      // Spells out the formula this member stands for, by its distance from the master: with
      // =A2+B2 in C2, the member in C5 is three rows down and gets =A5+B5. Only then can its
      // references be shifted and its own breaks reported.
      const QString Fm = xlsxTranslate(F, m.row - g, m.col - b);
      QStringList brk;
      shifted[i] = xlsxShiftFormula(Fm, sheet, move, &brk, false);
      if (!brk.isEmpty()) entry(m, Fm, brk);
      // Inserting 2 rows at row 4 leaves a master in row 2 where it is but takes a member in row 5
      // to row 7. Their distance changes from 3 to 5, so the shared formula would no longer give
      // the member its right text.
      if (masterNew && *nr - m.row != *masterNew - g) stay = false;
    }
    const int masterRowAfter = masterNew.value_or(g);
    // The master was already shifted in the loop as one of the members, so no list of breaks is
    // passed here, which would report them twice. This call adds the notes on grown ranges, giving
    // one set for the group rather than one for each cell.
    const QString M = xlsxShiftFormula(F, sheet, move, nullptr, false, [&](const QString& text) {
      notes << place(sheet, b, masterRowAfter) + QStringLiteral(": now covers ") + text +
                   QStringLiteral(", including the new rows");
    });
    // Equal movement of the cells is not enough, since the move can fall between the references of
    // two members. Take =A2+D4 in row 2 and =A3+D5 in row 3, with one row inserted at row 5. The
    // master keeps its text and would give =A3+D5 one row down, but the member now needs =A3+D6,
    // so the group has to be split. The old distances can be used because all members moved alike.
    if (stay) {
      for (size_t i = 0; i < members.size() && stay; ++i) {
        try {
          if (xlsxTranslate(M, members[i].row - g, members[i].col - b) != shifted[i]) stay = false;
        } catch (const XlsxRefused&) {
          stay = false;
        }
      }
    }
    if (stay) {
      if (M != F) {
        setText(master->f, M);
        changed = true;
      }
      // The group's range lies on this sheet, so it needs shifting only when this sheet's own rows
      // move. An empty result is not written, as a master without a range would not be recognised.
      if (moved) {
        const QString ref = QString::fromUtf8(master->f.attribute("ref").value());
        const QString nref = xlsxShiftSqref(ref, move);
        if (!nref.isEmpty() && nref != ref) {
          master->f.attribute("ref") = s(nref).c_str();
          changed = true;
        }
      }
    } else {
      // Splits the group: each surviving member gets its full formula as ordinary text and loses
      // the attributes that tied it to the master. Members in deleted rows are passed over,
      // because moveCells removes them with their rows.
      for (size_t i = 0; i < members.size(); ++i) {
        if (!shifted[i]) continue;
        pugi::xml_node f = members[i].f;
        f.remove_attribute("t");
        f.remove_attribute("ref");
        f.remove_attribute("si");
        setText(f, *shifted[i]);
      }
      changed = true;
    }
  }
  for (const FCell& c : plain) {
    const std::string t = c.f.attribute("t").value();
    // The block of an array formula or data table is refused once its last row reaches the first
    // moved row. With a block D2:D6, inserting at row 5 is refused and inserting at row 7 is
    // accepted. An accepted block still has its formula text shifted below, since it can refer to
    // rows that move.
    if (moved && (t == "array" || t == "dataTable")) {
      int lo = c.row, hi = c.row;
      if (const auto r = xlsxRangeOf(QString::fromUtf8(c.f.attribute("ref").value()))) {
        lo = std::min(lo, r->r1);
        hi = std::max(hi, r->r2);
      }
      if (hi >= move.first)
        throw XlsxRefused(place(sheet, c.col, c.row) +
                          QStringLiteral(" holds an array formula or data table that would "
                                         "move; insert or delete these rows in Excel"));
    }
    // This cell disappears with its row, so a reference it loses is no reason to refuse the
    // deletion.
    if (moved && move.deleting && !move.row(c.row)) continue;
    const QString text = textOf(c.f);
    if (text.isEmpty()) continue;
    QStringList brk;
    // Notes name the cell by the row it has after the move, which is where the user will find it,
    // while break entries keep the old row.
    const int after = newRow(c.row).value_or(c.row);
    const QString shifted = xlsxShiftFormula(text, sheet, move, &brk, false, [&](const QString& w) {
      notes << place(sheet, c.col, after) + QStringLiteral(": now covers ") + w +
                   QStringLiteral(", including the new rows");
    });
    if (!brk.isEmpty()) entry(c, text, brk);
    if (shifted != text) {
      setText(c.f, shifted);
      changed = true;
    }
  }
  return changed;
}

// Handles what a worksheet holds outside its cells: merged ranges, filters, rules, links, page
// breaks and embedded object anchors. Ranges and anchors lie on the sheet itself and change only
// when its own rows move, while rule formulas and link targets can point at the moved sheet from
// anywhere. Returns whether the document was changed.
bool shiftExtras(pugi::xml_document& doc, const QString& sheet, const RowShift& move, QStringList& breaking) {
  // Matches a range whose two corners are the same cell, B4:B4 but not B4:B5.
  static const QRegularExpression oneCell(QStringLiteral("^([A-Z]+)(\\d+):\\1\\2$"));
  const bool moved = move.targets(sheet);
  bool changed = false;
  // Elements to drop are gathered here and removed after the walk, because removing one while its
  // siblings are being visited would break the walk.
  std::vector<pugi::xml_node> marked;
  // Maps a row counted from 0. With rows 5 and 6 deleted, 7 (row 8) becomes 5 (row 6). A row that
  // is itself deleted maps to the first row after the cut, so 4 (row 5) stays 4.
  auto newZero = [&](int r0) {
    const auto nr = move.row(r0 + 1);
    return nr.value_or(move.first) - 1;
  };
  for (pugi::xml_node top = doc.document_element().first_child(); top; top = top.next_sibling()) {
    if (top.type() != pugi::node_element) continue;
    const char* ln = localName(top);
    // Cells belong to shiftCells and moveCells, and the dimension is worked out afresh by
    // fixDimension at the end of insertRows and deleteRows. The view settings are left as they
    // are.
    if (!std::strcmp(ln, "sheetData") || !std::strcmp(ln, "sheetViews") || !std::strcmp(ln, "customSheetViews") ||
        !std::strcmp(ln, "dimension"))
      continue;
    eachElement(top, [&](pugi::xml_node e) {
      const char* name = localName(e);
      if (moved) {
        for (const char* a : {"ref", "sqref"}) {
          pugi::xml_attribute at = e.attribute(a);
          if (!at) continue;
          const QString old = QString::fromUtf8(at.value());
          const QString now = xlsxShiftSqref(old, move);
          // An element whose whole range was deleted goes, and so does a merge that has shrunk to
          // a single cell, since a merge needs at least two.
          if (now.isEmpty() || (!std::strcmp(name, "mergeCell") && oneCell.match(now).hasMatch())) {
            marked.push_back(e);
            changed = true;
          } else if (now != old) {
            at = s(now).c_str();
            changed = true;
          }
        }
        // Column breaks use the same brk element with a column number as id, so the parent has to
        // be checked before the id is read as a row.
        if (!std::strcmp(name, "brk") && isNamed(e.parent(), "rowBreaks")) {
          bool ok = false;
          const int id = QString::fromUtf8(e.attribute("id").value()).toInt(&ok);
          if (ok) {
            const auto nr = move.row(id);
            if (!nr) {
              marked.push_back(e);
              changed = true;
            } else if (*nr != id) {
              e.attribute("id") = *nr;
              changed = true;
            }
          }
        }
        // Anchors of objects embedded in the sheet hold their row as text and count it from 0. An
        // anchor on a deleted row is moved to the row that closes the gap rather than removed.
        if ((!std::strcmp(name, "from") || !std::strcmp(name, "to")) && child(e, "row")) {
          pugi::xml_node row = child(e, "row");
          bool ok = false;
          const int r = textOf(row).trimmed().toInt(&ok);
          if (ok) {
            const int now = newZero(r);
            if (now != r) {
              setText(row, std::to_string(now));
              changed = true;
            }
          }
        }
        // Extension rules keep their range as the text of an sqref element instead of an
        // attribute. When nothing of the range is left, the parent goes, because that is the rule
        // the range belongs to.
        if (!std::strcmp(name, "sqref") && !hasElementChild(e)) {
          const QString old = textOf(e);
          const QString now = xlsxShiftSqref(old, move);
          if (now.isEmpty()) {
            marked.push_back(e.parent());
            changed = true;
          } else if (now != old) {
            setText(e, now);
            changed = true;
          }
        }
      }
      // In extension rules formula1 and formula2 can wrap an f element that holds the text. The
      // wrapper is passed over because writing text to it would disturb that child, and the walk
      // reaches the inner f by itself. A formula that would lose a reference is reported and left
      // unwritten.
      if ((!std::strcmp(name, "formula") || !std::strcmp(name, "formula1") || !std::strcmp(name, "formula2") ||
           !std::strcmp(name, "f")) &&
          !hasElementChild(e)) {
        const QString old = textOf(e);
        if (!old.isEmpty()) {
          QStringList brk;
          const QString now = xlsxShiftFormula(old, sheet, move, &brk, moved);
          if (!brk.isEmpty())
            breaking << QStringLiteral("a conditional format or data validation rule on \"") + sheet +
                            QStringLiteral("\" (=") + old + QStringLiteral(") refers to ") +
                            brk.join(QStringLiteral(", ")) + brokenTail(move);
          else if (now != old) {
            setText(e, now);
            changed = true;
          }
        }
      }
      // A location is a place inside the workbook, such as Data!A7, so links on other sheets are
      // followed too. No list of breaks is passed: a link whose target is deleted does not stop
      // the move.
      if (!std::strcmp(name, "hyperlink") && *e.attribute("location").value()) {
        const QString old = QString::fromUtf8(e.attribute("location").value());
        const QString now = xlsxShiftFormula(old, sheet, move, nullptr, true);
        if (now != old) {
          e.attribute("location") = s(now).c_str();
          changed = true;
        }
      }
    });
  }
  // Removal can leave a container empty or with a stale count. The containers are looked up after
  // the removal, so the list holds no handle to an element that is already gone.
  if (!marked.empty()) {
    removeMarked(marked);
    std::vector<pugi::xml_node> holders;
    eachElement(doc.document_element(), [&](pugi::xml_node e) {
      for (const char* h : {"mergeCells", "dataValidations", "hyperlinks", "conditionalFormattings", "ignoredErrors",
                            "protectedRanges", "rowBreaks"})
        if (isNamed(e, h)) holders.push_back(e);
    });
    std::vector<pugi::xml_node> empty;
    for (pugi::xml_node h : holders) {
      int n = 0;
      // Counts elements alone, so whitespace between them does not make an empty container look
      // filled.
      for (pugi::xml_node c = h.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) ++n;
      // The format asks for at least one entry in containers such as mergeCells, so an empty one
      // is removed rather than given a count of 0.
      if (n == 0) {
        empty.push_back(h);
        continue;
      }
      // An attribute is updated where it exists and is not added where it is missing.
      for (const char* a : {"count", "manualBreakCount"})
        if (h.attribute(a)) h.attribute(a) = n;
    }
    removeMarked(empty);
  }
  return changed;
}

namespace {

// Shifts the defined names of the workbook. A name has no sheet of its own to which a bare
// reference could belong, so no home sheet is passed to xlsxShiftFormula.
void shiftNames(XlsxBook& book, const RowShift& move, QStringList& breaking) {
  const QString path = QStringLiteral("xl/workbook.xml");
  // A plain text search spares parsing the workbook part when the moved sheet is not mentioned
  // there. A part that is already parsed skips the search and is walked in any case.
  if (!book.parsed(path) && !xlsxMentions(book.text(path), move.sheet)) return;
  book.maybeEdit(path, [&](pugi::xml_document& doc) {
    bool changed = false;
    std::vector<pugi::xml_node> drop;
    eachElement(doc.document_element(), [&](pugi::xml_node e) {
      if (!isNamed(e, "definedName")) return;
      const QString old = textOf(e);
      QStringList brk;
      const QString now = xlsxShiftFormula(old, std::nullopt, move, &brk, false);
      const QString name = QString::fromUtf8(e.attribute("name").value());
      if (brk.isEmpty()) {
        if (now != old) {
          setText(e, now);
          changed = true;
        }
      } else if (name == QLatin1String("_xlnm._FilterDatabase")) {
        drop.push_back(e);
      } else {
        breaking << QStringLiteral("the name \"") + name + QStringLiteral("\" (=") + old +
                        QStringLiteral(") refers to ") + brk.join(QStringLiteral(", "));
      }
    });
    removeMarked(drop);
    return changed || !drop.empty();
  });
}

// Looks through the charts of the whole package, not just those drawn on the moved sheet, because
// a chart anywhere can read its data from it. Formulas are changed, but the values cached beside
// them are not, as moving rows does not alter the data.
void shiftCharts(XlsxBook& book, const RowShift& move, QStringList& breaking) {
  // Takes chart1.xml and chartEx1.xml, but not the style and colour parts kept in nearby folders
  // or under other names.
  static const QRegularExpression chart(QStringLiteral("^xl/charts/chart(Ex)?\\d+\\.xml$"));
  for (const auto& e : book.entries) {
    if (e.folder || !chart.match(e.name).hasMatch()) continue;
    if (!book.parsed(e.name) && !xlsxMentions(book.text(e.name), move.sheet)) continue;
    book.maybeEdit(e.name, [&](pugi::xml_document& doc) {
      bool changed = false;
      eachElement(doc.document_element(), [&](pugi::xml_node f) {
        if (!isNamed(f, "f") || hasElementChild(f)) return;
        const QString old = textOf(f);
        QStringList brk;
        const QString now = xlsxShiftFormula(old, std::nullopt, move, &brk, false);
        if (!brk.isEmpty()) breaking << QStringLiteral("a chart's data (") + old + QLatin1Char(')');
        else if (now != old) {
          setText(f, now);
          changed = true;
        }
      });
      return changed;
    });
  }
}

}  // namespace

// Shifts the ranges of a table on the moved sheet. A deletion is first tested for taking the
// header row or leaving no row below it, as a table cannot exist without them; such a table is
// reported in breaking. Returns whether a range was changed.
bool shiftTable(pugi::xml_document& doc, const RowShift& move, QStringList& breaking) {
  pugi::xml_node root = doc.document_element();
  QString name = QString::fromUtf8(root.attribute("displayName").value());
  if (name.isEmpty()) name = QString::fromUtf8(root.attribute("name").value());
  const auto area = xlsxRangeOf(QString::fromUtf8(root.attribute("ref").value()));
  if (move.deleting && area) {
    // A table without the attribute has one header row, which is the format's default, and an
    // unreadable number is treated the same. A value of 0 means there is no header to protect.
    int headers = 1;
    if (root.attribute("headerRowCount")) {
      bool ok = false;
      const int h = QString::fromUtf8(root.attribute("headerRowCount").value()).toInt(&ok);
      headers = ok ? h : 1;
    }
    const int last = move.first + move.count - 1;
    if (headers >= 1 && area->r1 >= move.first && area->r1 <= last) {
      breaking << QStringLiteral("the header row of table \"") + name + QLatin1Char('"');
    } else {
      // Works out the bounds the table would have after the deletion. For a table in rows 3 to 10
      // with one header row, deleting rows 4 to 10 brings the end to 3, a difference of 0, which
      // is too little and is reported. Deleting rows 4 to 9 brings the end to 4, so one row
      // remains and the deletion can go on.
      int r1 = area->r1, r2 = area->r2;
      if (r1 >= move.first && r1 <= last) r1 = move.first;
      else if (r1 > last) r1 -= move.count;
      if (r2 > last) r2 -= move.count;
      else if (r2 >= move.first) r2 = move.first - 1;
      if (r2 < r1 || r2 - r1 < headers) breaking << QStringLiteral("every row of table \"") + name + QLatin1Char('"');
    }
  }
  bool changed = false;
  // The filter and sort settings inside a table carry ranges of their own, which have to keep in
  // step with the table. A range that would become empty is left as it was.
  eachElement(root, [&](pugi::xml_node e) {
    pugi::xml_attribute at = e.attribute("ref");
    if (!at) return;
    const QString old = QString::fromUtf8(at.value());
    const QString now = xlsxShiftSqref(old, move);
    if (!now.isEmpty() && now != old) {
      at = s(now).c_str();
      changed = true;
    }
  });
  return changed;
}

// Moves the pictures, charts and shapes anchored on the sheet. How an anchor follows depends on
// its setting: twoCell moves and stretches with the rows, oneCell moves but keeps its height, and
// absolute stays put. Returns whether an anchor was changed.
bool shiftDrawing(pugi::xml_document& doc, const RowShift& move, QStringList& breaking) {
  bool changed = false;
  // Takes a row counted from 1 and stores it counted from 0, as the drawing does. With reset, the
  // edge's own row has been deleted, so the offset into that row means nothing any more and is set
  // to 0.
  auto put = [&](pugi::xml_node row, pugi::xml_node holder, int newRow, bool reset) {
    bool ok = false;
    const int now = textOf(row).trimmed().toInt(&ok);
    if (ok && now == newRow - 1 && !reset) return;
    setText(row, std::to_string(newRow - 1));
    if (reset)
      if (pugi::xml_node off = child(holder, "rowOff")) setText(off, std::string("0"));
    changed = true;
  };
  std::vector<pugi::xml_node> anchors;
  eachElement(doc.document_element(), [&](pugi::xml_node e) {
    if (isNamed(e, "twoCellAnchor") || isNamed(e, "oneCellAnchor")) anchors.push_back(e);
  });
  for (pugi::xml_node a : anchors) {
    std::string way = a.attribute("editAs").value();
    // Without an explicit setting, the kind of anchor element decides how the object follows.
    if (way.empty()) way = isNamed(a, "twoCellAnchor") ? "twoCell" : "oneCell";
    if (way == "absolute") continue;
    pugi::xml_node from = child(a, "from"), to = child(a, "to");
    pugi::xml_node sr = child(from, "row"), er = child(to, "row");
    if (!from || !sr) continue;
    const int sRow = textOf(sr).trimmed().toInt() + 1;
    const int eRow = er ? textOf(er).trimmed().toInt() + 1 : 0;
    const auto s2 = move.row(sRow);
    const auto e2 = er ? move.row(eRow) : std::nullopt;
    // One surviving edge is enough to keep the object. The deleted rows are one block, so when
    // both edges fall in it, everything between them does too.
    if (s2 || (er && e2)) {
      // With rows 5 to 7 deleted, an object from row 6 to row 9 starts at row 5 and ends at row 6.
      // This branch also takes oneCell objects whose first row is deleted, as they have no
      // surviving start whose movement they could copy.
      if (way != "oneCell" || !s2) {
        put(sr, from, s2.value_or(move.first), !s2);
        // Both edges move by what the start moves, which keeps the height. An object from row 3 to
        // row 8 stays there when 2 rows are inserted at row 5, where a twoCell object would
        // stretch to row 10.
        if (er) put(er, to, e2.value_or(move.first), !e2);
      } else if (*s2 != sRow) {
        put(sr, from, *s2, false);
        if (er) put(er, to, eRow + (*s2 - sRow), false);
      }
    } else {
      QString name = QStringLiteral("a picture");
      eachElement(a, [&](pugi::xml_node e) {
        // The comparison with the placeholder makes the first name found the one that is used,
        // which matters for groups of several shapes.
        if (name == QLatin1String("a picture") && isNamed(e, "cNvPr") && e.attribute("name"))
          name = QString::fromUtf8(e.attribute("name").value());
      });
      breaking << QLatin1Char('"') + name + QStringLiteral("\" sits wholly in the deleted rows");
    }
  }
  return changed;
}

// Moves the note boxes and controls of a legacy drawing. The text is edited in place instead of
// being parsed, because such drawings are often not well-formed XML, and what is not a row number
// is copied through unchanged. Row tags are treated first and the anchors are then searched in
// that result.
QString shiftVml(const QString& text, const RowShift& move) {
  static const QRegularExpression rowTag(QStringLiteral("<(\\w+:)?Row>(\\s*)(\\d+)(\\s*)</"));
  static const QRegularExpression anchorTag(QStringLiteral("<(\\w+:)?Anchor>([^<]*)</"));
  // Rows are counted from 0 here. A number beyond the sheet is returned unchanged, which also
  // keeps the cast to int within range.
  auto move0 = [&](long long r) -> long long {
    if (r + 1 > kXlsxMaxRow) return r;
    return move.row(static_cast<int>(r + 1)).value_or(move.first) - 1;
  };
  QString out;
  qsizetype last = 0;
  for (auto it = rowTag.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    // Copies the text since the last match up to the digits, then the new number. The tag and the
    // spaces around the digits therefore stay exactly as they were.
    out += QStringView(text).mid(last, m.capturedStart(3) - last);
    out += QString::number(move0(m.captured(3).toLongLong()));
    last = m.capturedEnd(3);
  }
  out += QStringView(text).mid(last);
  QString out2;
  last = 0;
  for (auto it = anchorTag.globalMatch(out); it.hasNext();) {
    const auto m = it.next();
    QStringList items = m.captured(2).split(QLatin1Char(','));
    bool ok2 = false, ok6 = false;
    // An anchor lists eight numbers, a cell position and an offset for each of the four edges,
    // with the top row third and the bottom row seventh. Inserting 2 rows at row 3 turns "1, 15,
    // 4, 2, 3, 31, 8, 1" into "1, 15, 6, 2, 3, 31, 10, 1". An anchor that does not fit this form
    // is passed over and copied as it is with the text that follows.
    if (items.size() == 8) {
      const long long top = items[2].trimmed().toLongLong(&ok2);
      const long long bottom = items[6].trimmed().toLongLong(&ok6);
      if (ok2 && ok6) {
        // Replaces just the number within the item, so the spaces and line breaks around it are
        // kept.
        items[2].replace(items[2].trimmed(), QString::number(move0(top)));
        items[6].replace(items[6].trimmed(), QString::number(move0(bottom)));
        out2 += QStringView(out).mid(last, m.capturedStart(2) - last);
        out2 += items.join(QLatin1Char(','));
        last = m.capturedEnd(2);
      }
    }
  }
  out2 += QStringView(out).mid(last);
  return out2;
}

// Moves the cell addresses of comments, with element naming the tag to look for, since ordinary
// and threaded comments differ just in that. A comment in a deleted row is reported rather than
// silently lost. One with an unreadable address is left alone.
bool shiftCellRefs(pugi::xml_document& doc, const char* element, const QString& sheet, const RowShift& move,
                   QStringList& breaking) {
  bool changed = false;
  eachElement(doc.document_element(), [&](pugi::xml_node e) {
    if (!isNamed(e, element)) return;
    const auto pos = xlsxCellPos(e.attribute("ref").value());
    if (!pos) return;
    const auto nr = move.row(pos->row);
    if (!nr) {
      breaking << QStringLiteral("the comment on ") + place(sheet, pos->col, pos->row) +
                      QStringLiteral(" is in the deleted rows");
    } else if (*nr != pos->row) {
      e.attribute("ref") = s(columnLetters(pos->col) + QString::number(*nr)).c_str();
      changed = true;
    }
  });
  return changed;
}

namespace {

// Gives the rows and cells their new numbers and removes the deleted rows. It must come after
// shiftCells and shiftExtras, which still need the old addresses to work out where each formula
// stood.
void moveCells(pugi::xml_document& doc, const RowShift& move) {
  pugi::xml_node data = child(doc.document_element(), "sheetData");
  if (!data) return;
  // The rows are listed beforehand, so removing one inside the loop does not disturb the walk.
  const std::vector<pugi::xml_node> rows = kids(data, "row");
  for (pugi::xml_node row : rows) {
    const char* rt = row.attribute("r").value();
    bool ok = false;
    int r = 0;
    // Digits alone, what every row number is, are read as they stand; anything else as
    // QString::toInt reads it.
    size_t digits = 0;
    while (digits < 10 && rt[digits] >= '0' && rt[digits] <= '9') ++digits;
    // Nine digits fit an int without overflow. Longer text goes to toInt, which reports a number
    // that is too large as a failure.
    if (digits >= 1 && digits <= 9 && !rt[digits]) {
      for (size_t i = 0; i < digits; ++i) r = r * 10 + (rt[i] - '0');
      ok = true;
    } else {
      r = QString::fromUtf8(rt).toInt(&ok);
    }
    if (!ok) throw XlsxRefused(QStringLiteral("the sheet has rows without numbers"));
    const auto nr = move.row(r);
    if (!nr) {
      data.remove_child(row);
      continue;
    }
    if (*nr == r) continue;
    // A row element pushed past the end of the sheet refuses the insertion, even if it holds no
    // cells.
    if (*nr > kXlsxMaxRow) throw XlsxRefused(QStringLiteral("there is no room below the last row"));
    row.attribute("r") = *nr;
    const std::string num = std::to_string(*nr);
    std::string address;
    for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
      if (!isNamed(c, "c")) continue;
      pugi::xml_attribute at = c.attribute("r");
      const char* old = at.value();
      if (!xlsxCellPos(old)) throw XlsxRefused(QStringLiteral("the sheet has cells without addresses"));
      // The column's letters are capitals, so they are already as columnLetters writes them.
      size_t letters = 0;
      while (old[letters] >= 'A' && old[letters] <= 'Z') ++letters;
      // The letters are copied out before the attribute is set, because old points into the
      // attribute's own text, which the assignment replaces.
      address.assign(old, letters);
      address += num;
      at = address.c_str();
    }
  }
}

// Follows the moved sheet's relationships to the parts that hold its comments, note boxes,
// drawings and tables, and shifts each by its type. For xl/worksheets/sheet1.xml the links are in
// xl/worksheets/_rels/sheet1.xml.rels, and without that part there is nothing to do.
void shiftSheetParts(XlsxBook& book, const QString& sheet, const QString& path, const RowShift& move,
                     QStringList& breaking) {
  const QString folder = path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
  const QString rels = folder + QStringLiteral("_rels/") + path.mid(folder.size()) + QStringLiteral(".rels");
  if (!book.exists(rels)) return;
  pugi::xml_document& doc = book.read(rels);
  std::vector<std::pair<QString, QString>> targets;  // type, path
  eachElement(doc.document_element(), [&](pugi::xml_node e) {
    if (!isNamed(e, "Relationship")) return;
    // An external target lies outside the package, so it is not a part that could be shifted.
    if (std::strcmp(e.attribute("TargetMode").value(), "External") == 0) return;
    const QString target = resolveTarget(folder, QString::fromUtf8(e.attribute("Target").value()));
    // The last segment of the type is enough to tell the kinds apart, and it is the same in the
    // transitional and strict forms of the format, whose addresses differ before it.
    const QString type = QString::fromUtf8(e.attribute("Type").value()).section(QLatin1Char('/'), -1);
    targets.emplace_back(type, target);
  });
  for (const auto& [type, target] : targets) {
    if (!book.exists(target)) continue;
    if (type == QLatin1String("pivotTable"))
      throw XlsxRefused(QStringLiteral("sheet \"") + sheet +
                        QStringLiteral("\" holds a pivot table; insert or delete rows there in Excel"));
    if (type == QLatin1String("comments"))
      book.maybeEdit(target, [&](pugi::xml_document& d) { return shiftCellRefs(d, "comment", sheet, move, breaking); });
    else if (type == QLatin1String("threadedComment"))
      book.maybeEdit(target,
                     [&](pugi::xml_document& d) { return shiftCellRefs(d, "threadedComment", sheet, move, breaking); });
    else if (type == QLatin1String("vmlDrawing")) {
      // Latin-1 maps each byte to one character and back, so text in whatever encoding comes
      // through unharmed and only the digits change.
      const QString text = QString::fromLatin1(book.bytes(target));
      const QString now = shiftVml(text, move);
      if (now != text) book.pendingBytes[target] = now.toLatin1();
    } else if (type == QLatin1String("drawing"))
      book.maybeEdit(target, [&](pugi::xml_document& d) { return shiftDrawing(d, move, breaking); });
    else if (type == QLatin1String("table"))
      book.maybeEdit(target, [&](pugi::xml_document& d) { return shiftTable(d, move, breaking); });
  }
}

// The columns whose formulas run through rows inserted at `row` (the rows below already moved
// down by `count`), each with the row to continue from: a column filled down across the
// insertion, or a run of at least two like formulas ending just above or starting just below
// it, or any formula of the model row inside an Excel table. A blank row anywhere else, such
// as under a total, takes no formula.
std::map<int, int> continuedFormulas(XlsxBook& book, const QString& path, XlsxSheet& sheet, int row, int count,
                                     std::optional<int> model) {
  std::map<int, int> out;
  // Inserting 3 rows at row 10 makes these 9 and 13: the rows directly around the gap, as numbered
  // after the move.
  const int above = row - 1, below = row + count;
  auto formulaAt = [&](int col, int r) -> std::optional<QString> {
    if (r < 1 || r > kXlsxMaxRow) return std::nullopt;
    pugi::xml_node c = sheet.cell(col, r);
    return c ? sheet.formulaOf(c) : std::nullopt;
  };
  // Two formulas are alike when the first, carried over to the second's row, gives the same text:
  // =A9*2 in row 9 matches =A13*2 in row 13. A formula that cannot be carried over counts as
  // different.
  auto alike = [](const std::optional<QString>& a, int ra, const std::optional<QString>& b, int rb) {
    if (!a || !b) return false;
    try {
      return xlsxTranslate(*a, rb - ra, 0) == *b;
    } catch (const XlsxRefused&) {
      return false;
    }
  };
  // A column can qualify only if it has a cell in one of the two rows at the gap, since a run of
  // formulas must touch the insertion.
  std::set<int> columns;
  for (const int r : {above, below}) {
    if (r < 1) continue;
    if (pugi::xml_node rowNode = sheet.row(r))
      for (pugi::xml_node c = rowNode.first_child(); c; c = c.next_sibling())
        if (isNamed(c, "c")) columns.insert(sheet.colOf(c));
  }
  for (const int col : columns) {
    const auto up = formulaAt(col, above), down = formulaAt(col, below);
    // A formula that runs across the gap is tried first, then a pair above it, then a pair below.
    // A single formula such as a total has no like neighbour, so it is not continued.
    if (alike(up, above, down, below)) out[col] = above;
    else if (alike(formulaAt(col, above - 1), above - 1, up, above)) out[col] = above;
    else if (alike(down, below, formulaAt(col, below + 1), below + 1)) out[col] = below;
  }
  // Inside a table every column keeps the table's formulas, as Excel fills them.
  if (model) {
    const QString folder = path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
    const QString rels = folder + QStringLiteral("_rels/") + path.mid(folder.size()) + QStringLiteral(".rels");
    if (book.exists(rels)) {
      pugi::xml_document& doc = book.read(rels);
      eachElement(doc.document_element(), [&](pugi::xml_node e) {
        if (!isNamed(e, "Relationship") ||
            QString::fromUtf8(e.attribute("Type").value()).section(QLatin1Char('/'), -1) != QLatin1String("table"))
          return;
        const QString target = resolveTarget(folder, QString::fromUtf8(e.attribute("Target").value()));
        if (!book.exists(target)) return;
        const auto range =
            xlsxRangeOf(QString::fromUtf8(book.read(target).document_element().attribute("ref").value()));
        // The table's range has been shifted by now. For a table in rows 3 to 8, 2 rows inserted
        // at row 5 make it end at row 10, and they lie inside. Rows inserted at row 3 push the
        // table down to row 5, and rows inserted at row 9 lie below it, so neither is filled.
        if (!range || row <= range->r1 || row > range->r2) return;
        // Columns already chosen from a run of formulas keep that source, and the model row
        // supplies the rest.
        if (pugi::xml_node m = sheet.row(*model))
          for (pugi::xml_node c = m.first_child(); c; c = c.next_sibling())
            if (isNamed(c, "c") && sheet.formulaOf(c) && !out.count(sheet.colOf(c))) out[sheet.colOf(c)] = *model;
      });
    }
  }
  return out;
}

// Carries out one move through the whole package, for insertions and deletions alike. Pivot caches
// that read the sheet are refused before anything is edited. The worksheets follow, then the moved
// sheet's own parts, the names and the charts. Breaks are gathered throughout and thrown together
// at the end, so one message can name several.
void moveRows(XlsxBook& book, const RowShift& move, QStringList& lines) {
  static const QRegularExpression pivot(QStringLiteral("^xl/pivotCache/pivotCacheDefinition\\d+\\.xml$"));
  for (const auto& e : book.entries) {
    if (e.folder || !pivot.match(e.name).hasMatch()) continue;
    if (book.text(e.name).contains(QStringLiteral("sheet=\"") + xlsxEscape(move.sheet) + QLatin1Char('"')))
      throw XlsxRefused(QStringLiteral("a pivot table reads its data from sheet \"") + move.sheet +
                        QStringLiteral("\"; insert or delete rows there in Excel"));
  }
  QStringList breaking, notes;
  // Excel treats sheet names that differ only in case as the same name, so they are compared in
  // lower case.
  const QString movedKey = move.sheet.trimmed().toLower();
  for (const auto& [name, path] : book.sheetPaths) {
    const bool isMoved = name.trimmed().toLower() == movedKey;
    // Another sheet that is not yet parsed and does not mention the moved one has nothing to
    // change, and skipping it saves parsing it.
    if (!isMoved && !book.parsed(path) && !xlsxMentions(book.text(path), move.sheet)) continue;
    book.maybeEdit(path, [&, name = name](pugi::xml_document& doc) {
      if (std::strcmp(localName(doc.document_element()), "worksheet") != 0) return false;
      // Both results are taken before they are combined, because joining the calls with || would
      // skip shiftExtras whenever shiftCells had changed something.
      const bool a = shiftCells(doc, name, move, breaking, notes);
      const bool b = shiftExtras(doc, name, move, breaking);
      if (isMoved) {
        moveCells(doc, move);
        return true;
      }
      return a || b;
    });
    if (isMoved) shiftSheetParts(book, name, path, move, breaking);
  }
  shiftNames(book, move, breaking);
  shiftCharts(book, move, breaking);
  if (!breaking.isEmpty()) {
    QString msg = (move.deleting ? QStringLiteral("deleting ") : QStringLiteral("inserting ")) + move.rowsText() +
                  QStringLiteral(" of \"") + move.sheet + QStringLiteral("\" would break: ") +
                  breaking.mid(0, 5).join(QStringLiteral("; "));
    if (breaking.size() > 5)
      msg += QStringLiteral(" (and ") + QString::number(breaking.size() - 5) + QStringLiteral(" more)");
    throw XlsxRefused(msg + QStringLiteral(". Change or clear those first"));
  }
  // The notes are cut to three, so a sheet full of totals does not swamp the report.
  lines << notes.mid(0, 3);
}

// The row XlsxSheet::row(r) finds (the first row element numbered r, its number written
// without a leading zero), found by walking the rows: the move below renumbers every row
// after it, so an index built now would be built for nothing.
pugi::xml_node rowBeforeMove(const XlsxSheet& sheet, int r) {
  if (r <= 0) return {};
  for (pugi::xml_node x = sheet.data.first_child(); x; x = x.next_sibling())
    if (isNamed(x, "row") && XlsxSheet::rowNumber(x) == r && x.attribute("r").value()[0] != '0') return x;
  return {};
}

}  // namespace

// Reads and checks the request, moves the rows, then fills the new ones. Statistics, totals and
// the model row are taken from the sheet before the move, and formulas, values and checks come
// after it, when the rows have their final numbers.
void insertRows(XlsxBook& book, const QString& sheetName, const QString& path, const Json& op, QStringList& lines,
                QStringList& warnings, bool check) {
  const int row = positive(key(op, "row"), "row");
  // Holds pointers into op rather than copies, so op must outlive the whole insertion.
  std::vector<std::pair<int, std::vector<const Json*>>> columns;
  if (const Json* cols = key(op, "columns"); cols && !cols->is_null()) {
    if (!cols->is_object()) throw XlsxRefused(QStringLiteral("columns must look like {\"C\": [\"31.2\", \"30.9\"]}"));
    for (auto it = cols->begin(); it != cols->end(); ++it) {
      const int col = xlsxColumnIndex(QString::fromStdString(it.key()));
      std::vector<const Json*> values;
      if (it.value().is_array())
        for (const Json& v : it.value()) values.push_back(&v);
      else values.push_back(&it.value());
      // When two keys lead to the same column, the later list replaces the earlier one.
      auto same = std::find_if(columns.begin(), columns.end(), [&](auto& c) { return c.first == col; });
      if (same != columns.end()) same->second = values;
      else columns.emplace_back(col, values);
    }
  }
  long long valueCount = 0;
  // The longest list decides how many rows are inserted when no count is given.
  for (const auto& c : columns) valueCount = std::max<long long>(valueCount, static_cast<long long>(c.second.size()));
  long long count = valueCount;
  if (const Json* c = key(op, "count"); c && !c->is_null()) {
    if (!c->is_number()) throw XlsxRefused(QStringLiteral("count must be a whole number"));
    const double d = c->get<double>();
    // Fractions are cut off, so 2.9 gives 2. Limiting the number before the cast keeps a huge one
    // from overflowing, and a number that is not finite becomes -1, which the next test refuses.
    count = std::isfinite(d) ? static_cast<long long>(std::clamp(std::trunc(d), -1.0, 1e9)) : -1;
  }
  if (count < 1) throw XlsxRefused(QStringLiteral("count (or values in columns) is needed"));
  if (count > 10000) throw XlsxRefused(QStringLiteral("at most 10000 rows can be inserted at once"));
  // Fewer values than rows are accepted, and the remaining rows get no value from that list.
  if (valueCount > count)
    throw XlsxRefused(QStringLiteral("columns hold ") + QString::number(valueCount) +
                      QStringLiteral(" values but only ") + QString::number(count) +
                      QStringLiteral(" rows are inserted"));
  if (row > kXlsxMaxRow) throw XlsxRefused(QStringLiteral("there is no room below the last row"));
  XlsxSheet sheet(book.edit(path), book.rowIndex(book.edit(path)));
  // Taken before the new values are written, so these are judged against what the column held
  // before. The entries run parallel to columns and exist only when check is set.
  std::vector<ColumnStats> stats;
  if (check)
    for (const auto& c : columns) stats.push_back(ColumnStats::of(sheet, c.first));
  const auto tally = tallyBefore(book, path);
  std::optional<int> model;
  // The new rows are modelled on the row now at this place or, when there is none, on the one
  // above, as when appending after the last row of data.
  if (rowBeforeMove(sheet, row)) model = row;
  else if (row >= 2 && rowBeforeMove(sheet, row - 1)) model = row - 1;
  const RowShift move{sheetName, row, static_cast<int>(count), false};
  QStringList notes;
  moveRows(book, move, notes);
  // The rows now have other numbers, so the index from before the move would find the wrong ones.
  sheet.reindex();
  // If the model was the row at the insertion, it has moved down: row 5 is row 7 after 2 rows are
  // inserted there. The row above keeps its number.
  if (model) model = move.row(*model);
  sheet.addRowsLike(row, static_cast<int>(count), model,
                    continuedFormulas(book, path, sheet, row, static_cast<int>(count), model));
  const QStringList refilled = sheet.refillPatterns(row, static_cast<int>(count));
  QStringList own;
  if (!refilled.isEmpty())
    own << QStringLiteral("the formulas of column") + (refilled.size() == 1 ? QString() : QStringLiteral("s")) +
               QLatin1Char(' ') + refilled.join(QStringLiteral(", ")) +
               QStringLiteral(" continue their pattern from row ") + QString::number(row) +
               QStringLiteral(", so running totals include the new rows");
  // Given values are written after the formulas are continued, so they have the last word in a
  // cell that received both.
  for (const auto& [col, values] : columns)
    for (size_t i = 0; i < values.size(); ++i) {
      const QString text = jsonText(values[i]);
      sheet.write(col, row + static_cast<int>(i), text, values[i]->is_string() && book.keepAsText.contains(text));
    }
  tallyAfter(tally, sheet, row, static_cast<int>(count), own, true);
  // Checks run after all values are in, so they see the finished rows.
  if (check)
    for (size_t k = 0; k < columns.size(); ++k)
      for (size_t i = 0; i < columns[k].second.size(); ++i)
        if (const auto w = checkValue(book, sheet, sheetName, stats[k], columns[k].first, row + static_cast<int>(i),
                                      jsonText(columns[k].second[i])))
          warnings << *w;
  sheet.fixDimension();
  lines << QStringLiteral("inserted ") + QString::number(count) + QStringLiteral(" row") +
               (count == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" at row ") + QString::number(row) +
               QStringLiteral(" of ") + sheetName + QStringLiteral(" (") + move.rowsText() +
               QStringLiteral(" are new; the rows below moved down and every reference to them followed)");
  lines << notes << own;
}

// Removes count rows starting at row, or one row when no count is given. Unlike an insertion it
// has no new cells to fill or check, so after the move just the row index and the dimension need
// renewing.
void deleteRows(XlsxBook& book, const QString& sheetName, const QString& path, const Json& op, QStringList& lines) {
  const int row = positive(key(op, "row"), "row");
  const Json* c = key(op, "count");
  const int count = c && !c->is_null() ? positive(c, "count") : 1;
  if (row > kXlsxMaxRow) throw XlsxRefused(QStringLiteral("row must lie within the sheet"));
  XlsxSheet sheet(book.edit(path), book.rowIndex(book.edit(path)));
  // The limit on count keeps the sums of first row and count that the move works with well within
  // an int.
  const RowShift move{sheetName, row, std::min(count, kXlsxMaxRow), true};
  QStringList notes;
  moveRows(book, move, notes);
  // The index may still point at row elements that were removed, so it is rebuilt before the sheet
  // is used again.
  sheet.reindex();
  sheet.fixDimension();
  lines << QStringLiteral("deleted ") + move.rowsText() + QStringLiteral(" of ") + sheetName +
               QStringLiteral("; the rows below moved up and every reference to them followed");
  lines << notes;
}

}  // namespace xlsx
