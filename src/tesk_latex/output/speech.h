#pragma once
// A formula in spoken words for screen readers: one depth-first walk of the syntax tree,
// every word looked up in the tables of one of eight languages. Depends on the tree only,
// never on layout or fonts; never fails (every node kind has a spoken form, maybe empty).
#include "tesk_latex/ast/result.h"

#include <QString>

namespace tesk::latex {

enum class SpeechLanguage { english, arabic, spanish, french, german, portuguese, bengali, hindi };
enum class SpeechVerbosity { normal };
QString toString(SpeechLanguage l);  // "SpeechLanguage.english"
QString toString(SpeechVerbosity v); // "SpeechVerbosity.normal"

QString toSpeech(const ParseResult &result, SpeechLanguage language = SpeechLanguage::english,
    SpeechVerbosity verbosity = SpeechVerbosity::normal);

} // namespace tesk::latex
