// The desktop delivery with no platform plugin registered: Qt's own file and print
// dialogs, shown for real (offscreen) and driven as a user drives them. A dialog that
// closes without its answer reaching the caller fails here within 15 s.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTemporaryDir>

#include "core/auth/app_owner.h"
#include "core/l10n/app_language.h"
#include "core/l10n/framework_strings.h"
#include "core/theme/app_palettes.h"
#include "core/theme/app_theme.h"
#include "fakes/screen_shots.h"
#include "core/files/file_delivery.h"
#include "core/platform/plugin_registry.h"
#include "support/event_loop.h"
#include "support/export_readback.h"
#include "support/qt_dialogs.h"
#include "support/qt_print.h"

namespace {

namespace qd = qt_dialogs;

// A one-page PDF with a line of text that pdftotext reads back.
QByteArray textPdf(const QString& line) {
  QByteArray bytes;
  {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    QPainter p(&writer);
    QFont f = p.font();
    f.setPointSize(14);
    p.setFont(f);
    p.drawText(QPointF(72, 100), line);
  }
  return bytes;
}

// Signed in, with no platform plugin: the delivery reaches Qt's own dialogs.
struct RealDialogs {
  QTemporaryDir dir;
  RealDialogs() {
    PluginRegistry::instance().clear();
    AppOwner::set(QStringLiteral("uid-1"));
  }
  ~RealDialogs() {
    AppOwner::set(AppOwner::kGuest);
    // A dialog a failed test left open must not stand in the next test's way.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
    qd::waitUntil([] { return false; }, 50);
  }
  QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
};

template <typename T>
bool answered(const std::unique_ptr<loop::Running<T>>& r) {
  return qd::waitUntil([&] { return r->done(); });
}

QByteArray readAll(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

const OutFile kPdf{QByteArray("%PDF-1.4 report"), QStringLiteral("Tally.pdf"), QStringLiteral("application/pdf")};

}  // namespace

TEST(QtFileDialogsTest, SaveWritesWhereTheUserTypedAndCancelEndsAsCancelled) {
  RealDialogs env;
  auto saving = loop::start(FileDelivery::instance().save(kPdf));
  auto* d = qd::waitForDialog<QFileDialog>();
  ASSERT_TRUE(d) << "no save dialog showed";
  EXPECT_TRUE(d->testOption(QFileDialog::DontUseNativeDialog));
  EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
  EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(), QStringLiteral("Tally.pdf"));
  EXPECT_EQ(d->nameFilters(), QStringList{QStringLiteral("PDF (*.pdf)")});
  ASSERT_TRUE(qd::chooseFile(d, env.dir.path(), QStringLiteral("typed")));
  ASSERT_TRUE(answered(saving)) << "the save dialog closed and the delivery never answered";
  const DeliveryResult saved = saving->get();
  ASSERT_TRUE(std::holds_alternative<Delivered>(saved));
  EXPECT_EQ(std::get<Delivered>(saved).where, env.path(QStringLiteral("typed.pdf")));
  EXPECT_EQ(readAll(env.path(QStringLiteral("typed.pdf"))), kPdf.bytes);

  // Cancel, and Escape, end the delivery as cancelled, with nothing written.
  for (const bool escape : {false, true}) {
    auto cancelling = loop::start(FileDelivery::instance().save(kPdf));
    d = qd::waitForDialog<QFileDialog>();
    ASSERT_TRUE(d);
    if (escape) qd::pressEscape(d);
    else ASSERT_TRUE(qd::clickCancel(d));
    ASSERT_TRUE(answered(cancelling)) << (escape ? "Escape" : "Cancel")
                                      << " at the save dialog left the delivery hanging";
    EXPECT_TRUE(std::holds_alternative<DeliveryCancelled>(cancelling->get()));
  }
  EXPECT_EQ(QDir(env.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("typed.pdf")});
}

TEST(QtFileDialogsTest, OpenDialogsAnswerThePickedFileOrNothing) {
  RealDialogs env;
  const QString picked = env.path(QStringLiteral("logo.png"));
  QFile(picked).open(QIODevice::WriteOnly);
  FileTypeFilter images{QStringLiteral("Images"), {}, {QStringLiteral("png")}};

  auto one = loop::start(fileDialogs().openFile(images));
  auto* d = qd::waitForDialog<QFileDialog>();
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->testOption(QFileDialog::DontUseNativeDialog));
  EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFile);
  ASSERT_TRUE(qd::chooseFile(d, env.dir.path(), QStringLiteral("logo.png")));
  ASSERT_TRUE(answered(one)) << "the open dialog closed and its caller never heard";
  EXPECT_EQ(one->get(), std::optional<QString>(picked));

  auto several = loop::start(fileDialogs().openFiles(images));
  d = qd::waitForDialog<QFileDialog>();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFiles);
  ASSERT_TRUE(qd::clickCancel(d));
  ASSERT_TRUE(answered(several));
  EXPECT_TRUE(several->get().isEmpty());
}

// In Arabic, under the app's own look, every button of the file dialog is as wide as its
// whole text needs: "إلغاء" shows whole, not cut to "الغ". Saved once in each language
// when KESTROVE_SHOTS names a folder.
TEST(QtFileDialogsTest, TheButtonsShowTheirWholeTextInEveryLanguage) {
  RealDialogs env;
  const QString sheetWas = qApp->styleSheet();
  const AppTheme theme = buildTheme(AppPalettes::brand().light);
  qApp->setStyleSheet(theme.styleSheet);
  // The app's font, with its fallback for Arabic, as the shell sets it.
  const QFont fontWas = QApplication::font();
  QFont font = fontWas;
  font.setFamilies(QStringList{font.family(), theme.fontFallback});
  QApplication::setFont(font);
  for (const char* code : {"ar", "ru", "en"}) {
    const AppLanguage* language = AppLanguage::find(QString::fromLatin1(code));
    ASSERT_TRUE(language);
    l10n::FrameworkStrings::apply(*language);
    auto saving = loop::start(FileDelivery::instance().save(kPdf));
    auto* d = qd::waitForDialog<QFileDialog>();
    ASSERT_TRUE(d) << code;
    qd::waitUntil([] { return false; }, 50);  // laid out
    int checked = 0;
    constexpr int kPadding = 20;  // the app's buttons: 20 on either side of their text
    for (QPushButton* b : d->findChildren<QPushButton*>()) {
      if (!b->isVisible() || b->text().isEmpty()) continue;
      ++checked;
      EXPECT_GE(b->width(), b->sizeHint().width()) << code << ": " << b->text().toStdString();
      // The text as drawn keeps clear of the button's padding on both sides: none of it is
      // cut off at the edge of the room it is drawn in.
      const QImage face = b->grab().toImage();
      const QColor ground = face.pixelColor(face.width() / 2, 3);
      int left = face.width(), right = -1;
      for (int x = 0; x < face.width(); ++x)
        for (int y = face.height() / 4; y < face.height() * 3 / 4; ++y) {
          const QColor c = face.pixelColor(x, y);
          if (std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) +
                  std::abs(c.blue() - ground.blue()) >
              90) {
            left = std::min(left, x);
            right = std::max(right, x);
          }
        }
      ASSERT_GE(right, 0) << code << ": no text drawn on " << b->text().toStdString();
      EXPECT_GT(left, kPadding) << code << ": " << b->text().toStdString();
      EXPECT_LT(right, face.width() - 1 - kPadding) << code << ": " << b->text().toStdString();
    }
    EXPECT_GE(checked, 2) << code;
    if (shots::enabled())
      d->grab().save(shots::fileFor(QStringLiteral("file-dialog"), QString::fromLatin1(code), false));
    ASSERT_TRUE(qd::clickCancel(d));
    ASSERT_TRUE(answered(saving));
  }
  qApp->setStyleSheet(sheetWas);
  QApplication::setFont(fontWas);
}

TEST(QtPrintServiceTest, PrintToAPdfFileWritesTheDocumentAndCancelEndsAsCancelled) {
  RealDialogs env;
  const QString line = QStringLiteral("Kill mud weight 11.2 ppg");
  const OutFile file{textPdf(line), QStringLiteral("Kill_sheet.pdf"), QStringLiteral("application/pdf")};
  const QString out = env.path(QStringLiteral("printed.pdf"));

  auto printing = loop::start(FileDelivery::instance().print(file));
  auto* d = qd::waitForDialog<QPrintDialog>();
  ASSERT_TRUE(d) << "no print dialog showed";
  if (QPrinterInfo::availablePrinters().isEmpty()) {  // only a file to print to: one is offered by the document's name
    EXPECT_TRUE(
        d->findChild<QLineEdit*>(QStringLiteral("filename"))->text().endsWith(QStringLiteral("/Kill_sheet.pdf")));
  }
  ASSERT_TRUE(qd::printToPdfFile(d, out)) << "the print dialog offers no Print to File (PDF)";
  ASSERT_TRUE(answered(printing)) << "the print dialog closed and the print never answered";
  const DeliveryResult printed = printing->get();
  ASSERT_TRUE(std::holds_alternative<Delivered>(printed));
  EXPECT_EQ(std::get<Delivered>(printed).how, DeliveredHow::printedToFile);
  EXPECT_EQ(std::get<Delivered>(printed).where, out);
  auto cancelling = loop::start(FileDelivery::instance().print(file));
  d = qd::waitForDialog<QPrintDialog>();
  ASSERT_TRUE(d);
  ASSERT_TRUE(qd::clickCancel(d));
  ASSERT_TRUE(answered(cancelling)) << "Cancel at the print dialog left the print hanging";
  EXPECT_TRUE(std::holds_alternative<DeliveryCancelled>(cancelling->get()));
  const QByteArray written = readAll(out);
  EXPECT_TRUE(written.startsWith("%PDF-"));
  if (!readback::hasTool(QStringLiteral("pdftotext"))) {
    GTEST_SKIP() << "pdftotext (poppler-utils) is not installed: the printed PDF's text is not read back";
  } else {
    const auto text = readback::pdfText(written);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->simplified().contains(line)) << text->toStdString();
  }
}
