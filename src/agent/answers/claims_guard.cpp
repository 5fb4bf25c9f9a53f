#include "agent/answers/claims_guard.h"

#include "agent/answers/answer_gate.h"

#include <QRegularExpression>
#include <array>
#include <utility>

namespace {

QRegularExpression caseless(const QString& pattern) {
  return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption);
}

const std::array<std::pair<Claim, QRegularExpression>, 6>& claimWords() {
  static const std::array<std::pair<Claim, QRegularExpression>, 6> words{{
      {Claim::saved,
       caseless(QString::fromUtf8(
           R"(\bi(?:'ve| have) (?:saved|stored)\b|\b(?:is|are|was|were|been|now) (?:saved|stored)\b|\bsaved (?:it|them|as|in|to|under)\b|تم الحفظ|حفظت|تم حفظ|\bguardad[oa]s? (?:en|como)\b|\benregistrée?s? (?:dans|sous)\b|\bsalv[oa]s? (?:em|como)\b|сохранен[оаы]? в|已保存)"))},
      {Claim::filled,
       caseless(QString::fromUtf8(
           R"(\bi(?:'ve| have) filled\b|\b(?:is|are|was|were|been|now) filled\b|\bfilled (?:it|them|in|the|out)\b|تم ملء|ملأت|\brellen[oa]d[oa]s? (?:en|con)\b|\bremplie?s? (?:avec|dans)\b|\bpreenchid[oa]s? (?:em|com)\b|заполнен[оаы]? |已填写)"))},
      {Claim::combined,
       caseless(QString::fromUtf8(
           R"(\b(combined (?:it|them|the|both|into)|i(?:\x27ve| have) combined|merged)\b|تم الدمج|دمجت|\bcombinad[oa]s?\b|\bcombinée?s? avec\b|объединен|已合并)"))},
      {Claim::added,
       caseless(QString::fromUtf8(
           R"(\b(i(?:\x27ve| have) added|were added|was added)\b|تمت إضافة|أضفت|\bañadid[oa]s?\b|\bajoutée?s?\b|\badicionad[oa]s?\b|добавлен|已添加)"))},
      {Claim::exported,
       caseless(QString::fromUtf8(
           R"(\bi(?:'ve| have) exported\b|\b(?:is|are|was|were|been) exported\b|تم التصدير|صدّرت|\bexportad[oa]s? (?:a|como|en)\b|\bexportée?s? (?:en|vers)\b|экспортирован|已导出)"))},
      {Claim::deleted,
       caseless(QString::fromUtf8(
           R"(\bi(?:'ve| have) (?:deleted|removed)\b|\b(?:is|are|was|were|been) (?:deleted|removed)\b|تم الحذف|حذفت|\beliminad[oa]s? (?:de|del)\b|\bsupprimée?s? (?:de|du)\b|удален[оаы]? из|已删除)"))},
  }};
  return words;
}

const QRegularExpression& offer() {
  static const QRegularExpression re =
      caseless(QString::fromUtf8(R"(\?|؟|\b(shall|should|would you|want me|do you want|can i|let me know)\b)"));
  return re;
}

const QRegularExpression& nextBlock() {
  static const QRegularExpression re(QStringLiteral(R"(<next>[\s\S]*?(</next>|$))"));
  return re;
}

// The stretches of a text no sentence is taken from: next-step blocks and table rows.
QList<std::pair<qsizetype, qsizetype>> excluded(const QString& text) {
  QList<std::pair<qsizetype, qsizetype>> out;
  for (auto it = nextBlock().globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    out.append({m.capturedStart(0), m.capturedEnd(0)});
  }
  qsizetype start = 0;
  while (start <= text.size()) {
    qsizetype end = text.indexOf(u'\n', start);
    if (end < 0) end = text.size();
    qsizetype first = start;
    while (first < end && text[first].isSpace()) ++first;
    if (first < end && text[first] == u'|') out.append({start, end});
    start = end + 1;
  }
  return out;
}

}  // namespace

QStringList ClaimsGuard::sentencesOf(const QString& text) {
  QString body = text;
  body.replace(nextBlock(), QStringLiteral("\n"));
  QStringList kept;
  for (const QString& line : body.split(u'\n'))
    if (!line.trimmed().startsWith(u'|')) kept << line;
  static const QRegularExpression split(QString::fromUtf8(R"((?<=[.!。！])\s+|\n+)"));
  QStringList out;
  for (const QString& piece : kept.join(u'\n').split(split)) {
    const QString s = piece.trimmed();
    if (!s.isEmpty()) out << s;
  }
  return out;
}

QList<ClaimFinding> ClaimsGuard::unproven(const QString& reply, const TurnProof& proof) {
  QList<ClaimFinding> out;
  for (const QString& sentence : sentencesOf(reply)) {
    if (offer().match(sentence).hasMatch()) continue;
    for (const auto& [claim, pattern] : claimWords()) {
      if (proof.proves(claim)) continue;
      if (pattern.match(sentence).hasMatch()) {
        out.append({claim, sentence});
        break;
      }
    }
  }
  return out;
}

QString ClaimsGuard::strip(const QString& text, const QList<ClaimFinding>& findings, const QString& note) {
  QString out = text;
  for (const ClaimFinding& f : findings) {
    if (f.sentence.isEmpty()) continue;
    const auto skip = excluded(out);
    for (qsizetype at = out.indexOf(f.sentence); at >= 0; at = out.indexOf(f.sentence, at + 1)) {
      bool inside = false;
      for (const auto& [from, to] : skip)
        if (at < to && at + f.sentence.size() > from) inside = true;
      if (inside) continue;
      out.remove(at, f.sentence.size());
      break;
    }
  }
  static const QRegularExpression blanksBeforeBreak(QStringLiteral("[ \\t]+\\n"));
  static const QRegularExpression manyBreaks(QStringLiteral("\\n{3,}"));
  out.replace(blanksBeforeBreak, QStringLiteral("\n"));
  out.replace(manyBreaks, QStringLiteral("\n\n"));
  return AnswerGate::beforeNext(out.trimmed(), note);
}

QString ClaimsGuard::followUp(const QList<Claim>& claims) {
  QStringList names;
  for (Claim c : claims)
    if (!names.contains(claimName(c))) names << claimName(c);
  return QStringLiteral(
             "Your answer says %1, but no tool result in this task shows that. Do it now with the right tool in one "
             "call, "
             "or, if it cannot be done, say plainly what is done and what is left. Do not repeat the rest of your "
             "answer.")
      .arg(names.join(QStringLiteral(", ")));
}
