// The chat's files beyond the turn: the device copy of each chat's work files, reply files
// kept in the user's file store, and the file tools that take values by reference from
// tables read out of the chat's pages.

#include "agent/files/readings.h"
#include "agent/service/open_chat.h"
#include "agent/service/turn_memory.h"
#include "agent/sessions/chat_file_vault.h"
#include "agent/service/gateway_turn.h"
#include "agent/tasks/task_sheet.h"
#include "core/ai/ai_files_client.h"
#include "core/diagnostics/app_stats.h"
#include "core/diagnostics/detached_task.h"
#include "core/diagnostics/error_reporter.h"
#include "core/platform/preferences.h"
#include "core/utils/json.h"

#include <QDebug>

namespace {

QString dump(const Json& j) { return json::toQ(j.dump()); }

const QString kAutoSaveKey = QStringLiteral("vessio_auto_save_files");
const QString kFlagsNote = QStringLiteral(
    "These values were written and marked in red. List them in at most 3 short lines after the result; do not ask "
    "about them.");

// "p1.jpg#t1:Length → 24 values" gives 24; none when the line has no count.
std::optional<int> valuesIn(const QString& line) {
  const qsizetype arrow = line.lastIndexOf(QStringLiteral(" → "));
  if (arrow < 0) return std::nullopt;
  bool ok = false;
  const int n = line.mid(arrow + 3).section(u' ', 0, 0).toInt(&ok);
  return ok ? std::optional<int>(n) : std::nullopt;
}

}  // namespace

void AgentService::setChatFileVault(std::shared_ptr<ChatFileVault> vault) {
  mem_->fileVault = std::move(vault);
  // Every file the chat's store takes in, and every read-out note, goes to the device
  // copy of the chat for its owner; without an owner the files live in memory only.
  chat_->workFiles->keepHook = [this](const WorkFile& file, const std::optional<QString>& note) {
    const std::shared_ptr<ChatFileVault> vault = mem_->fileVault;
    if (!vault || !chat_->accountId) return;
    auto keep = [](std::shared_ptr<ChatFileVault> v, QString owner, QString chat, VaultFile f,
                   std::optional<QString> n) -> QCoro::Task<void> {
      try {
        auto saving = v->save(owner, chat, f, n);
        co_await saving;
      } catch (const std::exception& e) {
        qDebug().noquote() << "Chat file not kept on this device: " + QString::fromUtf8(e.what());
      }
    };
    startDetached(
        keep(vault, *chat_->accountId, chat_->sessionId, VaultFile{file.fileName, file.mimeType, file.bytes}, note),
        QStringLiteral("Vessio chat files"));
  };
}

QCoro::Task<bool> AgentService::keepInZephyl(ExportableFile file) {
  const auto keeper = mem_->fileStoreKeeper;
  if (!keeper) co_return false;
  try {
    auto keeping = keeper(std::move(file));
    const bool kept = co_await keeping;
    if (kept) AppStats::instance().count(QStringLiteral("vz_file_kept"));
    co_return kept;
  } catch (const std::exception& e) {
    ErrorReporter::report(QString::fromUtf8(e.what()), std::nullopt, QStringLiteral("Vessio keep file"));
    co_return false;
  }
}

void GatewayTurn::autoKeep(const ExportableFile& file) {
  if (!Preferences::instance().getBool(kAutoSaveKey).value_or(false)) return;
  auto keep = [](QPointer<AgentService> svc, ExportableFile f) -> QCoro::Task<void> {
    if (!svc) co_return;
    auto keeping = svc->keepInZephyl(std::move(f));
    if (co_await keeping) AppStats::instance().count(QStringLiteral("vz_file_auto_saved"));
  };
  startDetached(keep(QPointer<AgentService>(&svc_), file), QStringLiteral("Vessio keep file"));
}

QCoro::Task<QString> GatewayTurn::fileToolByReference(AgentToolSet& set, QString name, Json input, AgentToolCall call) {
  Readings::Resolved resolved;
  try {
    resolved = Readings::resolve(input, *chat_.workFiles);
  } catch (const ReadingError& e) {
    co_return dump(Json{{"error", "BAD_REFERENCE"}, {"problem", e.what()}});
  }
  call.putIn = std::make_shared<const QList<Readings::PutIn>>(resolved.putIn);
  auto running = set.run(name, *resolved.input, call);
  const QString text = co_await running;
  if (resolved.notes.isEmpty()) co_return text;
  AppStats::instance().count(QStringLiteral("vz_values_by_reference"), resolved.notes.size());
  // A reading that gives another number of rows than the user said has missed or doubled
  // a line: flag it where the values were written.
  QStringList flags;
  const std::optional<int> expected = TaskSheet::expectedCount(turn_.turnRequest);
  for (const QString& line : resolved.notes) {
    const std::optional<int> read = valuesIn(line);
    if (expected && read && *read != *expected)
      flags << QStringLiteral("you said %1; %2 were read from %3. Check the reading (a missed or doubled line).")
                   .arg(*expected)
                   .arg(*read)
                   .arg(line.section(u':', 0, 0));
  }
  std::optional<Json> parsed = json::parse(text.toStdString());
  if (!parsed || !parsed->is_object()) co_return text;
  if (const Json* own = json::list(*parsed, "flags"))
    for (const Json& f : *own) flags << (f.is_string() ? json::toQ(f.get<std::string>()) : dump(f));
  for (const QString& f : flags)
    if (!mem_.openFlags.contains(f)) mem_.openFlags << f;
  Json used = Json::array();
  for (const QString& line : resolved.notes) used.push_back(json::toStd(line));
  (*parsed)["values_used"] = used;
  if (!flags.isEmpty()) {
    AppStats::instance().count(QStringLiteral("vz_values_flagged"), flags.size());
    Json all = Json::array();
    for (const QString& f : flags) all.push_back(json::toStd(f));
    (*parsed)["flags"] = all;
    (*parsed)["flags_note"] = json::toStd(kFlagsNote);
  }
  co_return dump(*parsed);
}

QCoro::Task<std::optional<QString>> GatewayTurn::pdfFileId(QString name, QString base64) {
  const QString key = name + u'|' + QString::number(base64.size());
  if (const auto known = chat_.pdfFileIds.constFind(key); known != chat_.pdfFileIds.constEnd()) co_return *known;
  auto uploading = AiFilesClient::instance().upload(name, base64);
  const std::optional<QString> id = co_await uploading;
  if (id) {
    chat_.pdfFileIds.insert(key, *id);
    AppStats::instance().count(QStringLiteral("vz_pdf_uploaded"));
  }
  co_return id;
}

PdfInput::Uploader GatewayTurn::pdfUploader() {
  return [this](QString title, QString base64) { return pdfFileId(std::move(title), std::move(base64)); };
}
