#include "agent/answers/answer_basis.h"

#include "agent/bridge/tool_names.h"
#include "agent/checks/value_sources.h"

#include <QRegularExpression>

namespace {

QRegularExpression caseless(const char* pattern) {
  return QRegularExpression(QString::fromUtf8(pattern), QRegularExpression::CaseInsensitiveOption);
}

const QRegularExpression& live() {
  static const QRegularExpression re = caseless(
      R"(<warn>|\b(kick (is |was )?(taken|detected|in progress)|(the )?well is flowing|positive flow check|gas at (the )?surface|loss of well control|exceeds? (the )?maasp|above (the )?maasp|h2s alarm|evacuat\w*|muster)\b|البئر يتدفق|تدفق البئر الآن|فقدان السيطرة|تجاوز الضغط الأقصى|إخلاء)");
  return re;
}
const QRegularExpression& emergencyTopic() {
  static const QRegularExpression re = caseless(
      R"(\b(blow ?out(?! ?preventer)|influx|shut (in )?the well( in)?|close the bop|h2s|hydrogen sulfide)\b|انفجار|أغلق البئر|اغلق البئر|غلق البئر فورا|كبريتيد الهيدروجين)");
  return re;
}
const QRegularExpression& userOnTheWell() {
  static const QRegularExpression re = caseless(
      R"(\b(now|right now|we (have|got|took|are taking)|we.?re (taking|seeing)|is flowing|pit gain of|gained \d|taking a kick|sidpp|sicp|alarm)\b|الآن|عندنا|يتدفق|زيادة في الحوض)");
  return re;
}
const QRegularExpression& cautionWords() {
  static const QRegularExpression re = caseless(
      R"(\b(kick|shut[- ]?in|well control|kill (method|the well|mud|sheet)|driller'?s method|wait and weight|volumetric|bullhead|stripping|gas migration|maasp|kick tolerance|pit gain|flow check|sidpp|sicp|lost circulation|total losses|stuck pipe|swab\w*|surge pressure|fracture gradient|formation breakdown)\b|ركلة|السيطرة على البئر|غلق البئر|قتل البئر|طريقة الحفار|هجرة الغاز|فقدان الدوران|التصاق الأنابيب|تدرج التكسير)");
  return re;
}

}  // namespace

AnswerSeverity::Level AnswerSeverity::of(const QString& reply, const QString& question) {
  if (reply.trimmed().isEmpty()) return AnswerSeverity::normal;
  if (live().match(reply).hasMatch() || live().match(question).hasMatch()) return AnswerSeverity::critical;
  if (emergencyTopic().match(reply).hasMatch())
    return userOnTheWell().match(question).hasMatch() ? AnswerSeverity::critical : AnswerSeverity::caution;
  if (cautionWords().match(reply).hasMatch()) return AnswerSeverity::caution;
  return AnswerSeverity::normal;
}

QString AnswerBasis::of(const QString& answer, bool userAttachedFiles, bool hasWebSources,
                        const QSet<QString>& toolsUsed) {
  if (answer.contains(QStringLiteral("my estimate"), Qt::CaseInsensitive)) return QStringLiteral("estimate");
  if (userAttachedFiles) return QStringLiteral("your_data");
  static const QSet<QString> readers{agenttools::readFile,        agenttools::myFiles,
                                     agenttools::searchFiles,     agenttools::queryDatabase,
                                     agenttools::searchPastChats, agenttools::extractDocumentData,
                                     agenttools::checkData};
  static const QSet<QString> screens{
      agenttools::navigateAndFill, agenttools::performAction, agenttools::holeVolumes,     agenttools::mudPump,
      agenttools::convertUnits,    agenttools::formula,       agenttools::tripSheet,       agenttools::showMudTanks,
      agenttools::manageMudTanks,  agenttools::tally,         agenttools::manageKillSheet, agenttools::killSheetState,
      agenttools::lookupTubular};
  if (toolsUsed.intersects(readers)) return QStringLiteral("your_data");
  if (toolsUsed.intersects(screens)) return QStringLiteral("app");
  if (hasWebSources || toolsUsed.contains(QStringLiteral("web_search"))) return QStringLiteral("reference");
  return QStringLiteral("general");
}

bool AnswerBasis::statesFigure(const QString& text) { return !ValueSources().unsourcedFigures(text).isEmpty(); }

QString stripToolEcho(const QString& text) {
  const QString used = QStringLiteral("[Vessio used "), result = QStringLiteral("[Result: ");
  if (!text.contains(used) && !text.contains(result)) return text;
  QString out;
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n) {
    const qsizetype a = text.indexOf(used, i), b = text.indexOf(result, i);
    const qsizetype at = a < 0 ? b : b < 0 ? a : std::min(a, b);
    if (at < 0) {
      out += text.mid(i);
      break;
    }
    out += text.mid(i, at - i);
    // Skip the bracketed fragment from its "[", minding nesting and quoted strings.
    int depth = 0;
    bool inString = false;
    qsizetype j = at;
    qsizetype end = n;
    for (; j < n; ++j) {
      const QChar c = text[j];
      if (inString) {
        if (c == u'\\') ++j;
        else if (c == u'"') inString = false;
        continue;
      }
      if (c == u'"') {
        inString = true;
      } else if (c == u'[' || c == u'{') {
        ++depth;
      } else if (c == u']' || c == u'}') {
        if (depth == 1) {
          end = j + 1;
          break;
        }
        --depth;
      }
    }
    i = end;
  }
  static const QRegularExpression manyBreaks(QStringLiteral("\\n{3,}"));
  out.replace(manyBreaks, QStringLiteral("\n\n"));
  return out.trimmed();
}
