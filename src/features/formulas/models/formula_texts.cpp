/*
 * Turns a formula's stored English title, description, variable names, example and expression into
 * the language of the catalogue passed in. Titles and descriptions go by position: the formula's
 * title gives its table row, and the row indexes two parallel arrays. Variable names and examples
 * go by content: the stored English string is the key into a hash built from the English
 * catalogue. The expression combines the two kinds of work, swapping each variable name inside the
 * stored text for its translation. Whatever finds no match is returned as stored, so a formula
 * from outside the table still shows its own words.
 */
#include "features/formulas/models/formula_texts.h"

#include "features/formulas/models/drilling_formula.h"
#include "core/l10n/app_strings.h"
#include "core/utils/size_text.h"
#include "l10n/formula_examples_texts.h"
#include "l10n/formula_table_texts.h"
#include "l10n/formula_variables_texts.h"

#include <QGuiApplication>
#include <QHash>
#include <algorithm>
#include <array>

namespace {

using Text = l10n::Text;

// The catalogue's texts of the rows, in table order.
constexpr std::array<Text, 111> kTitles{
    l10n::text<&FormulaTableTexts::fmtTitle1>,   l10n::text<&FormulaTableTexts::fmtTitle2>,
    l10n::text<&FormulaTableTexts::fmtTitle3>,   l10n::text<&FormulaTableTexts::fmtTitle4>,
    l10n::text<&FormulaTableTexts::fmtTitle5>,   l10n::text<&FormulaTableTexts::fmtTitle6>,
    l10n::text<&FormulaTableTexts::fmtTitle7>,   l10n::text<&FormulaTableTexts::fmtTitle8>,
    l10n::text<&FormulaTableTexts::fmtTitle9>,   l10n::text<&FormulaTableTexts::fmtTitle10>,
    l10n::text<&FormulaTableTexts::fmtTitle11>,  l10n::text<&FormulaTableTexts::fmtTitle12>,
    l10n::text<&FormulaTableTexts::fmtTitle13>,  l10n::text<&FormulaTableTexts::fmtTitle14>,
    l10n::text<&FormulaTableTexts::fmtTitle15>,  l10n::text<&FormulaTableTexts::fmtTitle16>,
    l10n::text<&FormulaTableTexts::fmtTitle17>,  l10n::text<&FormulaTableTexts::fmtTitle18>,
    l10n::text<&FormulaTableTexts::fmtTitle19>,  l10n::text<&FormulaTableTexts::fmtTitle20>,
    l10n::text<&FormulaTableTexts::fmtTitle21>,  l10n::text<&FormulaTableTexts::fmtTitle22>,
    l10n::text<&FormulaTableTexts::fmtTitle23>,  l10n::text<&FormulaTableTexts::fmtTitle24>,
    l10n::text<&FormulaTableTexts::fmtTitle25>,  l10n::text<&FormulaTableTexts::fmtTitle26>,
    l10n::text<&FormulaTableTexts::fmtTitle27>,  l10n::text<&FormulaTableTexts::fmtTitle28>,
    l10n::text<&FormulaTableTexts::fmtTitle29>,  l10n::text<&FormulaTableTexts::fmtTitle30>,
    l10n::text<&FormulaTableTexts::fmtTitle31>,  l10n::text<&FormulaTableTexts::fmtTitle32>,
    l10n::text<&FormulaTableTexts::fmtTitle33>,  l10n::text<&FormulaTableTexts::fmtTitle34>,
    l10n::text<&FormulaTableTexts::fmtTitle35>,  l10n::text<&FormulaTableTexts::fmtTitle36>,
    l10n::text<&FormulaTableTexts::fmtTitle37>,  l10n::text<&FormulaTableTexts::fmtTitle38>,
    l10n::text<&FormulaTableTexts::fmtTitle39>,  l10n::text<&FormulaTableTexts::fmtTitle40>,
    l10n::text<&FormulaTableTexts::fmtTitle41>,  l10n::text<&FormulaTableTexts::fmtTitle42>,
    l10n::text<&FormulaTableTexts::fmtTitle43>,  l10n::text<&FormulaTableTexts::fmtTitle44>,
    l10n::text<&FormulaTableTexts::fmtTitle45>,  l10n::text<&FormulaTableTexts::fmtTitle46>,
    l10n::text<&FormulaTableTexts::fmtTitle47>,  l10n::text<&FormulaTableTexts::fmtTitle48>,
    l10n::text<&FormulaTableTexts::fmtTitle49>,  l10n::text<&FormulaTableTexts::fmtTitle50>,
    l10n::text<&FormulaTableTexts::fmtTitle51>,  l10n::text<&FormulaTableTexts::fmtTitle52>,
    l10n::text<&FormulaTableTexts::fmtTitle53>,  l10n::text<&FormulaTableTexts::fmtTitle54>,
    l10n::text<&FormulaTableTexts::fmtTitle55>,  l10n::text<&FormulaTableTexts::fmtTitle56>,
    l10n::text<&FormulaTableTexts::fmtTitle57>,  l10n::text<&FormulaTableTexts::fmtTitle58>,
    l10n::text<&FormulaTableTexts::fmtTitle59>,  l10n::text<&FormulaTableTexts::fmtTitle60>,
    l10n::text<&FormulaTableTexts::fmtTitle61>,  l10n::text<&FormulaTableTexts::fmtTitle62>,
    l10n::text<&FormulaTableTexts::fmtTitle63>,  l10n::text<&FormulaTableTexts::fmtTitle64>,
    l10n::text<&FormulaTableTexts::fmtTitle65>,  l10n::text<&FormulaTableTexts::fmtTitle66>,
    l10n::text<&FormulaTableTexts::fmtTitle67>,  l10n::text<&FormulaTableTexts::fmtTitle68>,
    l10n::text<&FormulaTableTexts::fmtTitle69>,  l10n::text<&FormulaTableTexts::fmtTitle70>,
    l10n::text<&FormulaTableTexts::fmtTitle71>,  l10n::text<&FormulaTableTexts::fmtTitle72>,
    l10n::text<&FormulaTableTexts::fmtTitle73>,  l10n::text<&FormulaTableTexts::fmtTitle74>,
    l10n::text<&FormulaTableTexts::fmtTitle75>,  l10n::text<&FormulaTableTexts::fmtTitle76>,
    l10n::text<&FormulaTableTexts::fmtTitle77>,  l10n::text<&FormulaTableTexts::fmtTitle78>,
    l10n::text<&FormulaTableTexts::fmtTitle79>,  l10n::text<&FormulaTableTexts::fmtTitle80>,
    l10n::text<&FormulaTableTexts::fmtTitle81>,  l10n::text<&FormulaTableTexts::fmtTitle82>,
    l10n::text<&FormulaTableTexts::fmtTitle83>,  l10n::text<&FormulaTableTexts::fmtTitle84>,
    l10n::text<&FormulaTableTexts::fmtTitle85>,  l10n::text<&FormulaTableTexts::fmtTitle86>,
    l10n::text<&FormulaTableTexts::fmtTitle87>,  l10n::text<&FormulaTableTexts::fmtTitle88>,
    l10n::text<&FormulaTableTexts::fmtTitle89>,  l10n::text<&FormulaTableTexts::fmtTitle90>,
    l10n::text<&FormulaTableTexts::fmtTitle91>,  l10n::text<&FormulaTableTexts::fmtTitle92>,
    l10n::text<&FormulaTableTexts::fmtTitle93>,  l10n::text<&FormulaTableTexts::fmtTitle94>,
    l10n::text<&FormulaTableTexts::fmtTitle95>,  l10n::text<&FormulaTableTexts::fmtTitle96>,
    l10n::text<&FormulaTableTexts::fmtTitle97>,  l10n::text<&FormulaTableTexts::fmtTitle98>,
    l10n::text<&FormulaTableTexts::fmtTitle99>,  l10n::text<&FormulaTableTexts::fmtTitle100>,
    l10n::text<&FormulaTableTexts::fmtTitle101>, l10n::text<&FormulaTableTexts::fmtTitle102>,
    l10n::text<&FormulaTableTexts::fmtTitle103>, l10n::text<&FormulaTableTexts::fmtTitle104>,
    l10n::text<&FormulaTableTexts::fmtTitle105>, l10n::text<&FormulaTableTexts::fmtTitle106>,
    l10n::text<&FormulaTableTexts::fmtTitle107>, l10n::text<&FormulaTableTexts::fmtTitle108>,
    l10n::text<&FormulaTableTexts::fmtTitle109>, l10n::text<&FormulaTableTexts::fmtTitle110>,
    l10n::text<&FormulaTableTexts::fmtTitle111>};
// Runs parallel to kTitles: the same index must mean the same table row in both, so row 0 takes
// fmtTitle1 and fmtDesc1, and row 110 takes fmtTitle111 and fmtDesc111. rowOf checks a row against
// the size of kTitles only, so this array must stay at least as long. A row put into the middle of
// the formula table shifts every later one, and both arrays then need their entry at the same
// place.
constexpr std::array<Text, 111> kDescriptions{
    l10n::text<&FormulaTableTexts::fmtDesc1>,   l10n::text<&FormulaTableTexts::fmtDesc2>,
    l10n::text<&FormulaTableTexts::fmtDesc3>,   l10n::text<&FormulaTableTexts::fmtDesc4>,
    l10n::text<&FormulaTableTexts::fmtDesc5>,   l10n::text<&FormulaTableTexts::fmtDesc6>,
    l10n::text<&FormulaTableTexts::fmtDesc7>,   l10n::text<&FormulaTableTexts::fmtDesc8>,
    l10n::text<&FormulaTableTexts::fmtDesc9>,   l10n::text<&FormulaTableTexts::fmtDesc10>,
    l10n::text<&FormulaTableTexts::fmtDesc11>,  l10n::text<&FormulaTableTexts::fmtDesc12>,
    l10n::text<&FormulaTableTexts::fmtDesc13>,  l10n::text<&FormulaTableTexts::fmtDesc14>,
    l10n::text<&FormulaTableTexts::fmtDesc15>,  l10n::text<&FormulaTableTexts::fmtDesc16>,
    l10n::text<&FormulaTableTexts::fmtDesc17>,  l10n::text<&FormulaTableTexts::fmtDesc18>,
    l10n::text<&FormulaTableTexts::fmtDesc19>,  l10n::text<&FormulaTableTexts::fmtDesc20>,
    l10n::text<&FormulaTableTexts::fmtDesc21>,  l10n::text<&FormulaTableTexts::fmtDesc22>,
    l10n::text<&FormulaTableTexts::fmtDesc23>,  l10n::text<&FormulaTableTexts::fmtDesc24>,
    l10n::text<&FormulaTableTexts::fmtDesc25>,  l10n::text<&FormulaTableTexts::fmtDesc26>,
    l10n::text<&FormulaTableTexts::fmtDesc27>,  l10n::text<&FormulaTableTexts::fmtDesc28>,
    l10n::text<&FormulaTableTexts::fmtDesc29>,  l10n::text<&FormulaTableTexts::fmtDesc30>,
    l10n::text<&FormulaTableTexts::fmtDesc31>,  l10n::text<&FormulaTableTexts::fmtDesc32>,
    l10n::text<&FormulaTableTexts::fmtDesc33>,  l10n::text<&FormulaTableTexts::fmtDesc34>,
    l10n::text<&FormulaTableTexts::fmtDesc35>,  l10n::text<&FormulaTableTexts::fmtDesc36>,
    l10n::text<&FormulaTableTexts::fmtDesc37>,  l10n::text<&FormulaTableTexts::fmtDesc38>,
    l10n::text<&FormulaTableTexts::fmtDesc39>,  l10n::text<&FormulaTableTexts::fmtDesc40>,
    l10n::text<&FormulaTableTexts::fmtDesc41>,  l10n::text<&FormulaTableTexts::fmtDesc42>,
    l10n::text<&FormulaTableTexts::fmtDesc43>,  l10n::text<&FormulaTableTexts::fmtDesc44>,
    l10n::text<&FormulaTableTexts::fmtDesc45>,  l10n::text<&FormulaTableTexts::fmtDesc46>,
    l10n::text<&FormulaTableTexts::fmtDesc47>,  l10n::text<&FormulaTableTexts::fmtDesc48>,
    l10n::text<&FormulaTableTexts::fmtDesc49>,  l10n::text<&FormulaTableTexts::fmtDesc50>,
    l10n::text<&FormulaTableTexts::fmtDesc51>,  l10n::text<&FormulaTableTexts::fmtDesc52>,
    l10n::text<&FormulaTableTexts::fmtDesc53>,  l10n::text<&FormulaTableTexts::fmtDesc54>,
    l10n::text<&FormulaTableTexts::fmtDesc55>,  l10n::text<&FormulaTableTexts::fmtDesc56>,
    l10n::text<&FormulaTableTexts::fmtDesc57>,  l10n::text<&FormulaTableTexts::fmtDesc58>,
    l10n::text<&FormulaTableTexts::fmtDesc59>,  l10n::text<&FormulaTableTexts::fmtDesc60>,
    l10n::text<&FormulaTableTexts::fmtDesc61>,  l10n::text<&FormulaTableTexts::fmtDesc62>,
    l10n::text<&FormulaTableTexts::fmtDesc63>,  l10n::text<&FormulaTableTexts::fmtDesc64>,
    l10n::text<&FormulaTableTexts::fmtDesc65>,  l10n::text<&FormulaTableTexts::fmtDesc66>,
    l10n::text<&FormulaTableTexts::fmtDesc67>,  l10n::text<&FormulaTableTexts::fmtDesc68>,
    l10n::text<&FormulaTableTexts::fmtDesc69>,  l10n::text<&FormulaTableTexts::fmtDesc70>,
    l10n::text<&FormulaTableTexts::fmtDesc71>,  l10n::text<&FormulaTableTexts::fmtDesc72>,
    l10n::text<&FormulaTableTexts::fmtDesc73>,  l10n::text<&FormulaTableTexts::fmtDesc74>,
    l10n::text<&FormulaTableTexts::fmtDesc75>,  l10n::text<&FormulaTableTexts::fmtDesc76>,
    l10n::text<&FormulaTableTexts::fmtDesc77>,  l10n::text<&FormulaTableTexts::fmtDesc78>,
    l10n::text<&FormulaTableTexts::fmtDesc79>,  l10n::text<&FormulaTableTexts::fmtDesc80>,
    l10n::text<&FormulaTableTexts::fmtDesc81>,  l10n::text<&FormulaTableTexts::fmtDesc82>,
    l10n::text<&FormulaTableTexts::fmtDesc83>,  l10n::text<&FormulaTableTexts::fmtDesc84>,
    l10n::text<&FormulaTableTexts::fmtDesc85>,  l10n::text<&FormulaTableTexts::fmtDesc86>,
    l10n::text<&FormulaTableTexts::fmtDesc87>,  l10n::text<&FormulaTableTexts::fmtDesc88>,
    l10n::text<&FormulaTableTexts::fmtDesc89>,  l10n::text<&FormulaTableTexts::fmtDesc90>,
    l10n::text<&FormulaTableTexts::fmtDesc91>,  l10n::text<&FormulaTableTexts::fmtDesc92>,
    l10n::text<&FormulaTableTexts::fmtDesc93>,  l10n::text<&FormulaTableTexts::fmtDesc94>,
    l10n::text<&FormulaTableTexts::fmtDesc95>,  l10n::text<&FormulaTableTexts::fmtDesc96>,
    l10n::text<&FormulaTableTexts::fmtDesc97>,  l10n::text<&FormulaTableTexts::fmtDesc98>,
    l10n::text<&FormulaTableTexts::fmtDesc99>,  l10n::text<&FormulaTableTexts::fmtDesc100>,
    l10n::text<&FormulaTableTexts::fmtDesc101>, l10n::text<&FormulaTableTexts::fmtDesc102>,
    l10n::text<&FormulaTableTexts::fmtDesc103>, l10n::text<&FormulaTableTexts::fmtDesc104>,
    l10n::text<&FormulaTableTexts::fmtDesc105>, l10n::text<&FormulaTableTexts::fmtDesc106>,
    l10n::text<&FormulaTableTexts::fmtDesc107>, l10n::text<&FormulaTableTexts::fmtDesc108>,
    l10n::text<&FormulaTableTexts::fmtDesc109>, l10n::text<&FormulaTableTexts::fmtDesc110>,
    l10n::text<&FormulaTableTexts::fmtDesc111>};

// The input names of the expressions and the worked examples. Each is found by its English
// text, read from the English catalogue, so the names are written down once.
constexpr std::array<Text, 164> kVariables{
    l10n::text<&FormulaVariablesTexts::fmvName1>,   l10n::text<&FormulaVariablesTexts::fmvName2>,
    l10n::text<&FormulaVariablesTexts::fmvName3>,   l10n::text<&FormulaVariablesTexts::fmvName4>,
    l10n::text<&FormulaVariablesTexts::fmvName5>,   l10n::text<&FormulaVariablesTexts::fmvName6>,
    l10n::text<&FormulaVariablesTexts::fmvName7>,   l10n::text<&FormulaVariablesTexts::fmvName8>,
    l10n::text<&FormulaVariablesTexts::fmvName9>,   l10n::text<&FormulaVariablesTexts::fmvName10>,
    l10n::text<&FormulaVariablesTexts::fmvName11>,  l10n::text<&FormulaVariablesTexts::fmvName12>,
    l10n::text<&FormulaVariablesTexts::fmvName13>,  l10n::text<&FormulaVariablesTexts::fmvName14>,
    l10n::text<&FormulaVariablesTexts::fmvName15>,  l10n::text<&FormulaVariablesTexts::fmvName16>,
    l10n::text<&FormulaVariablesTexts::fmvName17>,  l10n::text<&FormulaVariablesTexts::fmvName18>,
    l10n::text<&FormulaVariablesTexts::fmvName19>,  l10n::text<&FormulaVariablesTexts::fmvName20>,
    l10n::text<&FormulaVariablesTexts::fmvName21>,  l10n::text<&FormulaVariablesTexts::fmvName22>,
    l10n::text<&FormulaVariablesTexts::fmvName23>,  l10n::text<&FormulaVariablesTexts::fmvName24>,
    l10n::text<&FormulaVariablesTexts::fmvName25>,  l10n::text<&FormulaVariablesTexts::fmvName26>,
    l10n::text<&FormulaVariablesTexts::fmvName27>,  l10n::text<&FormulaVariablesTexts::fmvName28>,
    l10n::text<&FormulaVariablesTexts::fmvName29>,  l10n::text<&FormulaVariablesTexts::fmvName30>,
    l10n::text<&FormulaVariablesTexts::fmvName31>,  l10n::text<&FormulaVariablesTexts::fmvName32>,
    l10n::text<&FormulaVariablesTexts::fmvName33>,  l10n::text<&FormulaVariablesTexts::fmvName34>,
    l10n::text<&FormulaVariablesTexts::fmvName35>,  l10n::text<&FormulaVariablesTexts::fmvName36>,
    l10n::text<&FormulaVariablesTexts::fmvName37>,  l10n::text<&FormulaVariablesTexts::fmvName38>,
    l10n::text<&FormulaVariablesTexts::fmvName39>,  l10n::text<&FormulaVariablesTexts::fmvName40>,
    l10n::text<&FormulaVariablesTexts::fmvName41>,  l10n::text<&FormulaVariablesTexts::fmvName42>,
    l10n::text<&FormulaVariablesTexts::fmvName43>,  l10n::text<&FormulaVariablesTexts::fmvName44>,
    l10n::text<&FormulaVariablesTexts::fmvName45>,  l10n::text<&FormulaVariablesTexts::fmvName46>,
    l10n::text<&FormulaVariablesTexts::fmvName47>,  l10n::text<&FormulaVariablesTexts::fmvName48>,
    l10n::text<&FormulaVariablesTexts::fmvName49>,  l10n::text<&FormulaVariablesTexts::fmvName50>,
    l10n::text<&FormulaVariablesTexts::fmvName51>,  l10n::text<&FormulaVariablesTexts::fmvName52>,
    l10n::text<&FormulaVariablesTexts::fmvName53>,  l10n::text<&FormulaVariablesTexts::fmvName54>,
    l10n::text<&FormulaVariablesTexts::fmvName55>,  l10n::text<&FormulaVariablesTexts::fmvName56>,
    l10n::text<&FormulaVariablesTexts::fmvName57>,  l10n::text<&FormulaVariablesTexts::fmvName58>,
    l10n::text<&FormulaVariablesTexts::fmvName59>,  l10n::text<&FormulaVariablesTexts::fmvName60>,
    l10n::text<&FormulaVariablesTexts::fmvName61>,  l10n::text<&FormulaVariablesTexts::fmvName62>,
    l10n::text<&FormulaVariablesTexts::fmvName63>,  l10n::text<&FormulaVariablesTexts::fmvName64>,
    l10n::text<&FormulaVariablesTexts::fmvName65>,  l10n::text<&FormulaVariablesTexts::fmvName66>,
    l10n::text<&FormulaVariablesTexts::fmvName67>,  l10n::text<&FormulaVariablesTexts::fmvName68>,
    l10n::text<&FormulaVariablesTexts::fmvName69>,  l10n::text<&FormulaVariablesTexts::fmvName70>,
    l10n::text<&FormulaVariablesTexts::fmvName71>,  l10n::text<&FormulaVariablesTexts::fmvName72>,
    l10n::text<&FormulaVariablesTexts::fmvName73>,  l10n::text<&FormulaVariablesTexts::fmvName74>,
    l10n::text<&FormulaVariablesTexts::fmvName75>,  l10n::text<&FormulaVariablesTexts::fmvName76>,
    l10n::text<&FormulaVariablesTexts::fmvName77>,  l10n::text<&FormulaVariablesTexts::fmvName78>,
    l10n::text<&FormulaVariablesTexts::fmvName79>,  l10n::text<&FormulaVariablesTexts::fmvName80>,
    l10n::text<&FormulaVariablesTexts::fmvName81>,  l10n::text<&FormulaVariablesTexts::fmvName82>,
    l10n::text<&FormulaVariablesTexts::fmvName83>,  l10n::text<&FormulaVariablesTexts::fmvName84>,
    l10n::text<&FormulaVariablesTexts::fmvName85>,  l10n::text<&FormulaVariablesTexts::fmvName86>,
    l10n::text<&FormulaVariablesTexts::fmvName87>,  l10n::text<&FormulaVariablesTexts::fmvName88>,
    l10n::text<&FormulaVariablesTexts::fmvName89>,  l10n::text<&FormulaVariablesTexts::fmvName90>,
    l10n::text<&FormulaVariablesTexts::fmvName91>,  l10n::text<&FormulaVariablesTexts::fmvName92>,
    l10n::text<&FormulaVariablesTexts::fmvName93>,  l10n::text<&FormulaVariablesTexts::fmvName94>,
    l10n::text<&FormulaVariablesTexts::fmvName95>,  l10n::text<&FormulaVariablesTexts::fmvName96>,
    l10n::text<&FormulaVariablesTexts::fmvName97>,  l10n::text<&FormulaVariablesTexts::fmvName98>,
    l10n::text<&FormulaVariablesTexts::fmvName99>,  l10n::text<&FormulaVariablesTexts::fmvName100>,
    l10n::text<&FormulaVariablesTexts::fmvName101>, l10n::text<&FormulaVariablesTexts::fmvName102>,
    l10n::text<&FormulaVariablesTexts::fmvName103>, l10n::text<&FormulaVariablesTexts::fmvName104>,
    l10n::text<&FormulaVariablesTexts::fmvName105>, l10n::text<&FormulaVariablesTexts::fmvName106>,
    l10n::text<&FormulaVariablesTexts::fmvName107>, l10n::text<&FormulaVariablesTexts::fmvName108>,
    l10n::text<&FormulaVariablesTexts::fmvName109>, l10n::text<&FormulaVariablesTexts::fmvName110>,
    l10n::text<&FormulaVariablesTexts::fmvName111>, l10n::text<&FormulaVariablesTexts::fmvName112>,
    l10n::text<&FormulaVariablesTexts::fmvName113>, l10n::text<&FormulaVariablesTexts::fmvName114>,
    l10n::text<&FormulaVariablesTexts::fmvName115>, l10n::text<&FormulaVariablesTexts::fmvName116>,
    l10n::text<&FormulaVariablesTexts::fmvName117>, l10n::text<&FormulaVariablesTexts::fmvName118>,
    l10n::text<&FormulaVariablesTexts::fmvName119>, l10n::text<&FormulaVariablesTexts::fmvName120>,
    l10n::text<&FormulaVariablesTexts::fmvName121>, l10n::text<&FormulaVariablesTexts::fmvName122>,
    l10n::text<&FormulaVariablesTexts::fmvName123>, l10n::text<&FormulaVariablesTexts::fmvName124>,
    l10n::text<&FormulaVariablesTexts::fmvName125>, l10n::text<&FormulaVariablesTexts::fmvName126>,
    l10n::text<&FormulaVariablesTexts::fmvName127>, l10n::text<&FormulaVariablesTexts::fmvName128>,
    l10n::text<&FormulaVariablesTexts::fmvName129>, l10n::text<&FormulaVariablesTexts::fmvName130>,
    l10n::text<&FormulaVariablesTexts::fmvName131>, l10n::text<&FormulaVariablesTexts::fmvName132>,
    l10n::text<&FormulaVariablesTexts::fmvName133>, l10n::text<&FormulaVariablesTexts::fmvName134>,
    l10n::text<&FormulaVariablesTexts::fmvName135>, l10n::text<&FormulaVariablesTexts::fmvName136>,
    l10n::text<&FormulaVariablesTexts::fmvName137>, l10n::text<&FormulaVariablesTexts::fmvName138>,
    l10n::text<&FormulaVariablesTexts::fmvName139>, l10n::text<&FormulaVariablesTexts::fmvName140>,
    l10n::text<&FormulaVariablesTexts::fmvName141>, l10n::text<&FormulaVariablesTexts::fmvName142>,
    l10n::text<&FormulaVariablesTexts::fmvName143>, l10n::text<&FormulaVariablesTexts::fmvName144>,
    l10n::text<&FormulaVariablesTexts::fmvName145>, l10n::text<&FormulaVariablesTexts::fmvName146>,
    l10n::text<&FormulaVariablesTexts::fmvName147>, l10n::text<&FormulaVariablesTexts::fmvName148>,
    l10n::text<&FormulaVariablesTexts::fmvName149>, l10n::text<&FormulaVariablesTexts::fmvName150>,
    l10n::text<&FormulaVariablesTexts::fmvName151>, l10n::text<&FormulaVariablesTexts::fmvName152>,
    l10n::text<&FormulaVariablesTexts::fmvName153>, l10n::text<&FormulaVariablesTexts::fmvName154>,
    l10n::text<&FormulaVariablesTexts::fmvName155>, l10n::text<&FormulaVariablesTexts::fmvName156>,
    l10n::text<&FormulaVariablesTexts::fmvName157>, l10n::text<&FormulaVariablesTexts::fmvName158>,
    l10n::text<&FormulaVariablesTexts::fmvName159>, l10n::text<&FormulaVariablesTexts::fmvName160>,
    l10n::text<&FormulaVariablesTexts::fmvName161>, l10n::text<&FormulaVariablesTexts::fmvName162>,
    l10n::text<&FormulaVariablesTexts::fmvName163>, l10n::text<&FormulaVariablesTexts::fmvName164>};

// Unlike the titles and descriptions, these have no tie to table rows. A formula reaches one
// through the English text of its example, so several formulas can share an entry and the order
// here carries no meaning.
constexpr std::array<Text, 4> kExamples{
    l10n::text<&FormulaExamplesTexts::fmvExample1>, l10n::text<&FormulaExamplesTexts::fmvExample2>,
    l10n::text<&FormulaExamplesTexts::fmvExample3>, l10n::text<&FormulaExamplesTexts::fmvExample4>};

// Builds the lookup from English wording to catalogue entry for an array of any length. The values
// are the Text entries themselves and not finished strings, so one hash serves every language: the
// caller applies the found entry to whichever catalogue it was given.
template <size_t N>
QHash<QString, Text> byEnglish(const std::array<Text, N>& texts) {
  QHash<QString, Text> out;
  // The keys come from the English catalogue whatever language is on screen, because the formulas
  // store their names and examples in English. A change to the English wording in the catalogue
  // must therefore be made in the stored formula text too, or the lookup misses and the English
  // stays on screen.
  const AppLocalizations& en = AppStrings::english();
  // If two entries have the same English text, the later one replaces the earlier, so both would
  // show the later one's translation.
  for (Text t : texts) out.insert(t(en), t);
  return out;
}

// Looks up a stored English string and renders the entry found in the language of l. The match is
// on the whole string, with case and spaces counting, so "Pipe ID" would not find an entry that
// reads "pipe ID".
QString shown(const AppLocalizations& l, const QHash<QString, Text>& texts, const QString& english) {
  const auto it = texts.constFind(english);
  // A miss is an ordinary result and not an error: text that isn't in the catalogue, such as a
  // name from a formula outside the table, comes back unchanged.
  return it == texts.constEnd() ? english : (*it)(l);
}

// The row's place in the table, found by its title; -1 for a row not in the table.
int rowOf(const DrillingFormula& formula) {
  // Filled on the first call and kept for the life of the program, so later calls cost one hash
  // lookup instead of a walk through the table. It relies on the table's titles and their order
  // staying the same after that first call.
  static const QHash<QString, int> rows = [] {
    QHash<QString, int> out;
    const auto& table = drillingFormulaTable();
    // The index stored here is the one later used for kTitles and kDescriptions. Titles work as
    // keys, so they need to be unique in the table: with a repeated title the last row would win,
    // and its texts would be shown for the others.
    for (size_t i = 0; i < table.size(); ++i) out.insert(table[i].title, static_cast<int>(i));
    return out;
  }();
  // The default of -1 marks an unknown title. Without it a miss would give 0, which is a real row,
  // and the formula would take on the first row's texts.
  const int row = rows.value(formula.title, -1);
  // The table's length is not tied to the arrays at compile time, so the upper bound is checked
  // here. With 111 titles the last usable row is 110; a table row at index 111 gives -1 and keeps
  // its stored text instead of reading past the end of the array.
  return row >= 0 && row < static_cast<int>(kTitles.size()) ? row : -1;
}

}  // namespace

// The title is both what is shown and what identifies the row, so a formula whose title differs
// from the table's in any character is treated as not in the table and keeps that title in every
// language.
QString shownFormulaTitle(const AppLocalizations& l, const DrillingFormula& formula) {
  const int row = rowOf(formula);
  // The sign is tested before the cast, since -1 turned into size_t would become a huge index.
  return row < 0 ? formula.title : (kTitles[static_cast<size_t>(row)])(l);
}

// Stricter than the title: the translation is used only when the formula's description is still
// word for word the one in its table row. A formula that has a table title but a description of
// its own keeps its own, because the translated text would describe something else.
QString shownFormulaDescription(const AppLocalizations& l, const DrillingFormula& formula) {
  const int row = rowOf(formula);
  // The order of the two tests matters. A negative row ends the condition at once, so the table is
  // indexed only with a row that rowOf has found in it.
  if (row < 0 || drillingFormulaTable()[static_cast<size_t>(row)].description != formula.description)
    return formula.description;
  // No bounds check of its own is needed: rowOf has kept the row below the size of kTitles, and
  // this array has the same length.
  return (kDescriptions[static_cast<size_t>(row)])(l);
}

// Translates a single variable name by its English text. shownFormulaExpression calls this for
// each name it puts back, so a name shown through this function and the same name inside the
// expression read alike.
QString shownFormulaVariable(const AppLocalizations& l, const QString& variable) {
  // Built once, on the first call, from English alone. A later change of language needs no
  // rebuild, as the entry found is applied to the l of each call.
  static const QHash<QString, Text> names = byEnglish(kVariables);
  return shown(l, names, variable);
}

// Goes by the example's text and never by the row, so a formula from outside the table is
// translated as well if its example matches one of the known ones exactly. Any other example is
// shown as stored.
QString shownFormulaExample(const AppLocalizations& l, const DrillingFormula& formula) {
  static const QHash<QString, Text> examples = byEnglish(kExamples);
  return shown(l, examples, formula.example);
}

// Works in two passes over the stored expression: every variable name is first replaced by a
// one-character mark, then every mark by the name to show. Between the passes the text holds only
// marks, figures, operators and other fixed wording, which is the moment when the operators can be
// changed without touching a name.
QString shownFormulaExpression(const AppLocalizations& l, const DrillingFormula& formula) {
  // Longest names first, each through a private-use mark, so that a short name ("d") never
  // hits a longer one ("Pipe OD") or a translation put in before it.
  QStringList names = formula.variables();
  // Take the names "ID" and "Pipe ID" in "Pipe ID - ID". With the longer one first, the text
  // becomes mark 0, " - ", mark 1. The other way round, "ID" would also be cut out of "Pipe ID",
  // and the longer name would no longer be found. Names of equal length keep the order that
  // variables() gave them.
  std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
  QString text = formula.expression;
  // The mark's offset is the name's index in the sorted list, which is how the second pass finds
  // its way back; the list must not be reordered or shortened in between. Every occurrence is
  // replaced, so a name used twice gets the same mark twice. The private-use block starting at
  // 0xE000 holds 6400 characters, far more than the variables of a formula, and the stored
  // expression must not contain any of those in use.
  for (int i = 0; i < names.size(); ++i) text.replace(names[i], QChar(0xE000 + i));
  bool translated = false;
  QStringList shownNames;
  // Follows the sorted order, so shownNames[i] belongs to names[i] and to mark 0xE000 + i.
  for (const QString& name : names) {
    shownNames << shownFormulaVariable(l, name);
    // One name that differs from its English form is enough to set this. A name missing from the
    // catalogue, or one whose translation equals the English, comes back the same and does not
    // count.
    translated = translated || shownNames.back() != name;
  }
  // Right to left, a translated expression reads from the right term by term: each name is
  // its own run (a Latin "TVD (ft)" would otherwise pull the figures and operators around
  // it into one left-to-right run), and the letter "x" becomes the sign "×", which takes the
  // line's direction. An expression left all in Latin letters reads left to right as stored.
  const bool rtl = translated && QGuiApplication::isRightToLeft();
  // Has to run while the names are still marks, otherwise an " x " inside a name would be changed
  // too. The spaces are part of the pattern, so only a free-standing x is taken for the operator,
  // and an x within a word stays.
  if (rtl) text.replace(QStringLiteral(" x "), QStringLiteral(" \u00D7 "));
  // Each name is wrapped on its own, before it goes in, so the operators and figures between two
  // names stay outside the wrapping. Inserted names are not searched for other names again, only
  // for the remaining marks, so a translation that happens to contain another variable's English
  // name stays whole.
  for (int i = 0; i < names.size(); ++i)
    text.replace(QChar(0xE000 + i), rtl ? SizeText::own(shownNames[i]) : shownNames[i]);
  // Applied last and to the whole string, when all names are in place. In the other case the text
  // goes out without any direction handling, even if some names were translated for a
  // left-to-right language.
  return rtl ? SizeText::readingSide(text) : text;
}
