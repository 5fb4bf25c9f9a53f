#include "features/files/widgets/brain_upload_list.h"
#include "features/files/widgets/scroll_column.h"

#include "core/theme/app_theme.h"
#include "core/widgets/clear_layout.h"
#include "core/widgets/file_icons.h"
#include "core/widgets/file_progress_tile.h"
#include "features/files/services/folder_paths.h"
#include "l10n/assistant_chat_texts.h"
#include "l10n/file_store_texts.h"
#include "core/l10n/localization_scope.h"

#include <QEvent>
#include <QScrollArea>
#include <QVBoxLayout>

BrainUploadList::BrainUploadList(BrainUploads* uploads, QWidget* parent) : QWidget(parent), uploads_(uploads) {
  setObjectName(QStringLiteral("brainUploadList"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(16, 4, 16, 8);
  const ScrollColumn list = scrollColumn(this, {}, 6);
  scroll_ = list.area;
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  inner_ = list.content;
  list_ = list.column;
  v->addWidget(scroll_);
  if (uploads_) connect(uploads_, &ChangeNotifier::changed, this, &BrainUploadList::rebuild);
  rebuild();
}

QSize BrainUploadList::sizeHint() const { return QSize(360, rows_ == 0 ? 0 : height()); }

void BrainUploadList::changeEvent(QEvent* e) {
  if (e->type() == QEvent::LanguageChange) rebuild();
  QWidget::changeEvent(e);
}

void BrainUploadList::rebuild() {
  clearLayout(list_);
  const QList<BrainUpload> files = uploads_ ? uploads_->files() : QList<BrainUpload>();
  rows_ = static_cast<int>(files.size());
  setVisible(rows_ > 0);
  if (rows_ == 0) return;
  const AppLocalizations& l = l10n::stringsFor(this);
  const ColorScheme& cs = schemeInForce();
  for (const BrainUpload& u : files) {
    const FileIconChoice icon = fileIconFor(u->mimeType, cs);
    FileProgressTile::Spec spec;
    spec.name = u->name;
    spec.doneLabel = u->sending ? fileStoreTexts(l).fileUploaded() : assistantChatTexts(l).fileAdded();
    spec.icon = fileGlyphIcon(icon.glyph, icon.color, 26);
    spec.progress = u->progress;
    if (u->progress && u->progress->stage == FileStage::failed) spec.detail = u->error;
    else if (u->size) spec.detail = formatBytes(*u->size);
    list_->addWidget(new FileProgressTile(spec, inner_));
  }
  const int content = rows_ * 56 + (rows_ - 1) * 6;
  // The margins are part of the strip: the whole of it stays within the cap.
  constexpr int margins = 4 + 8;
  scroll_->setFixedHeight(std::min(content, kMaxHeight - margins));
  setFixedHeight(scroll_->height() + margins);
}
