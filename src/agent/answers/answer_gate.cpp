#include "agent/answers/answer_gate.h"

#include "agent/answers/answer_basis.h"
#include "agent/answers/arithmetic_check.h"
#include "agent/answers/claims_guard.h"
#include "agent/answers/figure_guard.h"
#include "agent/bridge/app_screens.h"
#include "agent/checks/turn_proof.h"
#include "l10n/assistant_answers_texts.h"

#include <cmath>

namespace {

QString trimmedEnd(QString text) {
  while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
  return text;
}

}  // namespace

QString AnswerGate::beforeNext(const QString& text, const QString& insert) {
  const qsizetype at = text.indexOf(QStringLiteral("<next>"));
  if (at < 0) return trimmedEnd(text) + QStringLiteral("\n\n") + insert;
  return trimmedEnd(text.left(at)) + QStringLiteral("\n\n") + insert + QStringLiteral("\n\n") + text.mid(at);
}

QString AnswerGate::fixed(double value) {
  if (!std::isfinite(value)) return QStringLiteral("–");
  const int decimals = value < 1 ? 4 : value < 100 ? 2 : 0;
  return QString::number(value, 'f', decimals);
}

std::pair<QStringList, QString> AnswerGate::finish(const QString& reply, const QString& basis,
                                                   const QStringList& differences, bool engineRoute,
                                                   const QStringList& figures, const QStringList& valueLines,
                                                   const TurnProof& proof, const AppLocalizations& strings,
                                                   const std::optional<QString>& screenTable) {
  QStringList guards;
  QString text = reply;

  if (const QList<ClaimFinding> claims = ClaimsGuard::unproven(text, proof); !claims.isEmpty()) {
    guards << QStringLiteral("claims_removed");
    text = ClaimsGuard::strip(text, claims, assistantAnswersTexts(strings).vessioClaimsRemoved());
  }
  if (!figures.isEmpty()) {
    guards << QStringLiteral("figures_removed");
    text = FigureGuard::strip(text, figures, assistantAnswersTexts(strings).vessioFigureLeftOut());
  }
  if (!differences.isEmpty()) {
    guards << QStringLiteral("differs_told");
    text = trimmedEnd(text) + QStringLiteral("\n\n") +
           assistantAnswersTexts(strings).vessioDiffersFromRequest(differences.join(QStringLiteral("; ")));
  }
  if (basis == u"general" && AnswerBasis::statesFigure(text)) {
    guards << QStringLiteral("figure_no_source");
    text = beforeNext(text, u'_' + assistantAnswersTexts(strings).vessioGeneralKnowledge() + u'_');
  }
  QStringList slips;
  for (const ArithmeticSlip& s : ArithmeticCheck::of(text))
    slips << QStringLiteral("<warn>") +
                 assistantAnswersTexts(strings).vessioArithmeticSlip(s.step, fixed(s.computed), fixed(s.stated)) +
                 QStringLiteral("</warn>");
  if (!slips.isEmpty()) {
    guards << QStringLiteral("arithmetic_slip");
    text = beforeNext(text, slips.join(u'\n'));
  }

  const std::optional<QString> table = screenTable ? std::optional(screenTable->trimmed()) : std::nullopt;
  const bool shown = engineRoute && table && text.contains(*table);
  QStringList block;
  if (table && !shown && !table->isEmpty()) block << *table;
  block << valueLines;
  if (!block.isEmpty()) {
    const QString joined = block.join(QStringLiteral("\n\n"));
    const QString candidate = shown ? beforeNext(text, joined) : ScreenTable::place(text, joined);
    if (candidate != text) {
      guards << QStringLiteral("screen_table");
      text = candidate;
    }
  }
  return {guards, text};
}
