/*
 * Turns a parsed LaTeX tree into a sentence to be read aloud in one of eight languages. toSpeech
 * picks the word tables of the language and hands them to a Speaker, which walks the tree depth
 * first, appends words and phrases to one list in spoken order, and at the end joins that list
 * into clean text. The tables are built once, on the first request, and are then shared read-only
 * by later calls. Structures such as fractions, powers and roots get a closing phrase where the
 * listener could not otherwise tell where they end.
 */
#include "tesk_latex/output/speech.h"

#include <QHash>
#include <QStringList>

#include <array>
#include <string_view>
#include <unordered_map>

namespace tesk::latex {

// The enum value is used directly as an index, so the names must stand in the enum's numeric
// order. A language added to the enum needs an entry here as well as a column in the word tables.
QString toString(SpeechLanguage l)
{
    static const char *names[] = {"english", "arabic", "spanish", "french", "german", "portuguese", "bengali", "hindi"};
    return QStringLiteral("SpeechLanguage.") + QLatin1String(names[int(l)]);
}

QString toString(SpeechVerbosity) { return QStringLiteral("SpeechVerbosity.normal"); }

namespace {

// Size of the word rows and of the array that wordsOf indexes by enum value. A row written with
// fewer words still compiles: the remaining pointers are null, become empty strings, and are then
// dropped by Speaker::result.
constexpr int languages = 8;
using Row8 = std::array<const char *, languages>;

// One phrase in each language. The key is what the Speaker methods pass to p() or dw(); the words
// stand in the order of SpeechLanguage, because the column number is the enum value.
struct PhraseRow {
    const char *key;
    Row8 words;
};

// Phrases for formulas, lists and tables, looked up through p(). A key must be unique within the
// table, since emplace keeps the first row and ignores a later one with the same key.
const PhraseRow phraseRows[] = {
    {"squared", {"squared", "تربيع", "al cuadrado", "au carré", "Quadrat", "ao quadrado", "এর বর্গ", "का वर्ग"}},
    {"cubed", {"cubed", "تكعيب", "al cubo", "au cube", "hoch drei", "ao cubo", "এর ঘন", "का घन"}},
    {"power", {"to the power of", "أس", "elevado a", "puissance", "hoch", "elevado a", "এর ঘাত", "की घात"}},
    {"endPower", {"end exponent", "نهاية الأس", "fin del exponente", "fin de l'exposant", "Ende des Exponenten",
                     "fim do expoente", "ঘাত শেষ", "घात समाप्त"}},
    {"sub", {"sub", "دليل", "subíndice", "indice", "Index", "índice", "সাব", "पादांक"}},
    {"over", {"over", "على", "sobre", "sur", "durch", "sobre", "ভাগ", "बटा"}},
    {"fraction", {"the fraction with numerator", "الكسر بسطه", "la fracción con numerador", "la fraction de numérateur",
                     "der Bruch mit Zähler", "a fração com numerador", "ভগ্নাংশ, লব", "भिन्न, अंश"}},
    {"denominator", {"and denominator", "ومقامه", "y denominador", "et de dénominateur", "und Nenner", "e denominador",
                        "এবং হর", "और हर"}},
    {"endFraction", {"end fraction", "نهاية الكسر", "fin de la fracción", "fin de la fraction", "Ende des Bruchs",
                        "fim da fração", "ভগ্নাংশ শেষ", "भिन्न समाप्त"}},
    {"sqrt", {"the square root of", "الجذر التربيعي لـ", "la raíz cuadrada de", "la racine carrée de",
                 "die Quadratwurzel aus", "a raiz quadrada de", "এর বর্গমূল", "का वर्गमूल"}},
    {"cbrt", {"the cube root of", "الجذر التكعيبي لـ", "la raíz cúbica de", "la racine cubique de",
                 "die dritte Wurzel aus", "a raiz cúbica de", "এর ঘনমূল", "का घनमूल"}},
    {"root", {"the root of index", "الجذر من الرتبة", "la raíz de índice", "la racine d'indice", "die Wurzel vom Grad",
                 "a raiz de índice", "এর মূল, সূচক", "का मूल, घातांक"}},
    {"of", {"of", "لـ", "de", "de", "aus", "de", "এর", "का"}},
    {"endRoot", {"end root", "نهاية الجذر", "fin de la raíz", "fin de la racine", "Ende der Wurzel", "fim da raiz",
                    "মূল শেষ", "मूल समाप्त"}},
    {"sum", {"the sum", "مجموع", "la suma", "la somme", "die Summe", "a soma", "যোগফল", "योग"}},
    {"product", {"the product", "جداء", "el producto", "le produit", "das Produkt", "o produto", "গুণফল", "गुणनफल"}},
    {"integral",
        {"the integral", "تكامل", "la integral", "l'intégrale", "das Integral", "a integral", "সমাকলন", "समाकल"}},
    {"from", {"from", "من", "desde", "de", "von", "de", "থেকে", "से"}},
    {"to", {"to", "إلى", "hasta", "à", "bis", "até", "পর্যন্ত", "तक"}},
    {"limit", {"the limit as", "نهاية عندما", "el límite cuando", "la limite quand", "der Grenzwert für",
                  "o limite quando", "সীমা, যখন", "सीमा, जब"}},
    {"open", {"open paren", "قوس", "abre paréntesis", "ouvrir la parenthèse", "Klammer auf", "abre parênteses",
                 "বন্ধনী শুরু", "कोष्ठक खुला"}},
    {"close", {"close paren", "إغلاق القوس", "cierra paréntesis", "fermer la parenthèse", "Klammer zu",
                  "fecha parênteses", "বন্ধনী শেষ", "कोष्ठक बंद"}},
    {"binom", {"choose", "توافيق", "sobre", "parmi", "über", "sobre", "চয়ন", "चयन"}},
    {"matrix", {"matrix", "مصفوفة", "matriz", "matrice", "Matrix", "matriz", "ম্যাট্রিক্স", "आव्यूह"}},
    {"row", {"row", "صف", "fila", "ligne", "Zeile", "linha", "সারি", "पंक्ति"}},
    {"column", {"column", "عمود", "columna", "colonne", "Spalte", "coluna", "কলাম", "स्तंभ"}},
    {"endMatrix", {"end matrix", "نهاية المصفوفة", "fin de la matriz", "fin de la matrice", "Ende der Matrix",
                      "fim da matriz", "ম্যাট্রিক্স শেষ", "आव्यूह समाप्त"}},
    {"cases", {"cases", "حالات", "casos", "cas", "Fallunterscheidung", "casos", "ক্ষেত্রসমূহ", "स्थितियाँ"}},
    {"otherwise", {"otherwise", "غير ذلك", "en otro caso", "sinon", "sonst", "caso contrário", "অন্যথায়", "अन्यथा"}},
    {"hat", {"hat", "قبعة", "sombrero", "chapeau", "Dach", "chapéu", "হ্যাট", "हैट"}},
    {"bar", {"bar", "خط علوي", "barra", "barre", "quer", "barra", "বার", "बार"}},
    {"vec", {"vector", "متجه", "vector", "vecteur", "Vektor", "vetor", "ভেক্টর", "सदिश"}},
    {"dot", {"dot", "نقطة", "punto", "point", "Punkt", "ponto", "ডট", "बिंदु"}},
    {"tilde", {"tilde", "تلدة", "tilde", "tilde", "Tilde", "til", "টিল্ডা", "टिल्डा"}},
    {"table", {"table", "جدول", "tabla", "tableau", "Tabelle", "tabela", "সারণি", "तालिका"}},
    {"endTable", {"end table", "نهاية الجدول", "fin de la tabla", "fin du tableau", "Ende der Tabelle", "fim da tabela",
                     "সারণি শেষ", "तालिका समाप्त"}},
    {"list", {"list", "قائمة", "lista", "liste", "Liste", "lista", "তালিকা", "सूची"}},
    {"item", {"item", "عنصر", "elemento", "élément", "Punkt", "item", "বিষয়", "मद"}},
    {"endList", {"end list", "نهاية القائمة", "fin de la lista", "fin de la liste", "Ende der Liste", "fim da lista",
                    "তালিকা শেষ", "सूची समाप्त"}},
    {"by", {"by", "في", "por", "par", "mal", "por", "বাই", "गुणा"}},
};

// Phrases for diagrams and proof trees, looked up through dw(). They are kept apart from
// phraseRows because the same key needs other words here: "to" is "à" in French for the limit of a
// sum but "vers" for an arrow, and "by" is "mal" in German for a matrix size but "nach" for a
// proof rule.
const PhraseRow diagramRows[] = {
    {"diagram",
        {"commutative diagram with", "مخطط تبادلي فيه", "diagrama conmutativo con", "diagramme commutatif avec",
            "kommutatives Diagramm mit", "diagrama comutativo com", "বিনিময়যোগ্য চিত্র, যাতে", "क्रमविनिमेय आरेख, जिसमें"}},
    {"object", {"object", "كائن", "objeto", "objet", "Objekt", "objeto", "টি বস্তু", "वस्तु"}},
    {"objects", {"objects", "كائنات", "objetos", "objets", "Objekten", "objetos", "টি বস্তু", "वस्तुएँ"}},
    {"arrow", {"arrow", "سهم", "flecha", "flèche", "Pfeil", "seta", "টি তীর", "तीर"}},
    {"arrows", {"arrows", "أسهم", "flechas", "flèches", "Pfeilen", "setas", "টি তীর", "तीर"}},
    {"from", {"from", "من", "de", "de", "von", "de", "থেকে", "से"}},
    {"to", {"to", "إلى", "a", "vers", "nach", "para", "পর্যন্ত", "तक"}},
    {"labelled", {"labelled", "بالتسمية", "con etiqueta", "étiquetée", "beschriftet", "rotulada", "নাম", "नाम"}},
    {"endDiagram", {"end diagram", "نهاية المخطط", "fin del diagrama", "fin du diagramme", "Ende des Diagramms",
                       "fim do diagrama", "চিত্র শেষ", "आरेख समाप्त"}},
    {"proof", {"proof tree", "شجرة برهان", "árbol de prueba", "arbre de preuve", "Beweisbaum", "árvore de prova",
                  "প্রমাণ বৃক্ষ", "प्रमाण वृक्ष"}},
    {"infer", {"infer", "نستنتج", "se infiere", "on déduit", "folgt", "infere-se", "সিদ্ধান্ত", "निष्कर्ष"}},
    {"and", {"and", "و", "y", "et", "und", "e", "এবং", "और"}},
    {"by", {"by", "بقاعدة", "por", "par", "nach", "por", "নিয়ম", "नियम"}},
    {"endProof", {"end proof tree", "نهاية شجرة البرهان", "fin del árbol de prueba", "fin de l’arbre de preuve",
                     "Ende des Beweisbaums", "fim da árvore de prova", "প্রমাণ বৃক্ষ শেষ", "प्रमाण वृक्ष समाप्त"}},
};

// The spoken word for one code point in each language, with the same column order as PhraseRow.
struct SymbolRow {
    char32_t cp;
    Row8 words;
};
const SymbolRow symbolRows[] = {
#include "tesk_latex/output/speech_words.inc"
};
// Arabic names four arrows and relations the other languages leave to the fallback.
const std::pair<char32_t, const char *> arabicExtra[] = {
    {0x2287, "يحوي أو يساوي"}, {0x2191, "سهم لأعلى"}, {0x2193, "سهم لأسفل"}, {0x2194, "سهم في الاتجاهين"}};

// A name for a character made of one or two code points; b is 0 when there is only one.
struct NameRow {
    char32_t a, b;
    const char *name;
};
const NameRow nameRows[] = {
#include "tesk_latex/output/speech_names.inc"
};

// Builds the hash key for a character. A code point above 0xFFFF becomes a surrogate pair, so the
// key has the same UTF-16 form as the text of a node. A zero b adds nothing, which lets one-point
// and two-point names share a table.
QString cpText(char32_t a, char32_t b = 0)
{
    QString s = QString::fromUcs4(&a, 1);
    if (b) s += QString::fromUcs4(&b, 1);
    return s;
}

// Everything that differs between languages: the vocabulary and two word-order switches that the
// Speaker methods consult.
struct Words {
    QHash<QString, QString> symbols;
    // Keyed by views of the tables' own literals: a lookup allocates nothing.
    std::unordered_map<std::string_view, QString> phrases, diagram;
    // With postposition set, a limit or a radicand is spoken before its phrase instead of after
    // it. With bottomFirstBinomial set, the lower number of a binomial comes first.
    bool postposition = false, bottomFirstBinomial = false;
};

// Returns the tables of one language. All eight are built together on the first call and live
// until the program ends, so the returned reference can be stored. The language must be one of the
// eight enum values, as it indexes the array unchecked.
const Words &wordsOf(SpeechLanguage language)
{
    static const std::array<Words, languages> all = [] {
        std::array<Words, languages> w;
        for (int l = 0; l < languages; ++l) {
            for (const auto &r : phraseRows) w[l].phrases.emplace(r.key, QString::fromUtf8(r.words[l]));
            for (const auto &r : diagramRows) w[l].diagram.emplace(r.key, QString::fromUtf8(r.words[l]));
            for (const auto &r : symbolRows) w[l].symbols.insert(cpText(r.cp), QString::fromUtf8(r.words[l]));
        }
        // Has to follow the loop above: insert replaces an existing entry, so these words win over
        // whatever the general symbol table gave Arabic for the same character.
        for (const auto &[cp, word] : arabicExtra)
            w[int(SpeechLanguage::arabic)].symbols.insert(cpText(cp), QString::fromUtf8(word));
        w[int(SpeechLanguage::french)].bottomFirstBinomial = true;
        w[int(SpeechLanguage::bengali)].postposition = true;
        w[int(SpeechLanguage::hindi)].postposition = true;
        return w;
    }();
    return all[int(language)];
}

// Character names that Speaker::name consults for English only. The hash is built on first use, so
// speaking other languages does not pay for it.
const QHash<QString, QString> &characterNames()
{
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> h;
        h.reserve(int(std::size(nameRows)));
        for (const auto &r : nameRows) h.insert(cpText(r.a, r.b), QString::fromUtf8(r.name));
        return h;
    }();
    return names;
}

// Collects the words of one utterance. Each visit appends to said_, and nothing clears it, so a
// fresh Speaker is needed for every text. result() only reads the list and can be called at any
// point.
class Speaker {
public:
    Speaker(const Words &w, bool english) : w_(w), english_(english) { }

    // The words that are not empty, one space between them, every run of white space one
    // space, none at the ends.
    QString result() const
    {
        QString out;
        out.reserve(said_.size() * 8);
        // A pending space is written only when a visible character follows, which is why trailing
        // white space leaves no trace. The words "a  b", "" and " c " come out as "a b c".
        bool space = false;
        for (const QString &w : said_) {
            if (w.isEmpty()) continue;
            space = !out.isEmpty();
            for (QChar c : w) {
                if (c.isSpace()) {
                    space = !out.isEmpty();
                    continue;
                }
                if (space) out += QLatin1Char(' ');
                space = false;
                out += c;
            }
        }
        return out;
    }

    void nodes(const NodeList &list)
    {
        for (const auto &n : list) node(n);
    }

    // Speaks one node by its type. Null is accepted and says nothing, so callers can pass optional
    // parts without testing them. The casts rely on the type tag naming the real class of the
    // node.
    void node(const NodePtr &n)
    {
        if (!n) return;
        switch (n->type) {
        case NodeType::Row: nodes(static_cast<const RowNode &>(*n).nodes); return;
        case NodeType::Symbol: say(name(static_cast<const SymbolNode &>(*n).text)); return;
        case NodeType::Text: say(static_cast<const TextNode &>(*n).text.trimmed()); return;
        case NodeType::Scripts: {
            const auto &s = static_cast<const ScriptsNode &>(*n);
            // An operator takes its scripts itself, because they may be limits: a sum with both
            // scripts reads "the sum from ... to ... of" rather than "sub" and a power. This must
            // be tested before the base is spoken, or the operator would be said without them.
            if (nodeAs<OpNode>(s.base)) {
                op(static_cast<const OpNode &>(*s.base), s.sub, s.sup);
                return;
            }
            node(s.base);
            if (s.sub) {
                say(p("sub"));
                node(s.sub);
            }
            if (s.sup) power(s.sup);
            return;
        }
        case NodeType::Op: op(static_cast<const OpNode &>(*n), nullptr, nullptr); return;
        case NodeType::Frac: frac(static_cast<const FracNode &>(*n)); return;
        case NodeType::Sqrt: root(static_cast<const SqrtNode &>(*n)); return;
        case NodeType::Accent: {
            const auto &a = static_cast<const AccentNode &>(*n);
            // The accent word follows the body, as in "x hat". An accent not matched below leaves
            // just the body.
            node(a.body);
            const QString &t = a.accent;
            if (t == QLatin1String("^")) say(p("hat"));
            else if (t == QString(QChar(0x02C9))) say(p("bar"));
            else if (t == QString(QChar(0x20D7)) || t == QString(QChar(0x2192))) say(p("vec"));
            else if (t == QString(QChar(0x02D9))) say(p("dot"));
            else if (t == QLatin1String("~")) say(p("tilde"));
            return;
        }
        case NodeType::DelimSize: {
            // Round and square brackets share the same two words; other delimiters, such as braces
            // or bars, are silent here.
            const QString &d = static_cast<const DelimSizeNode &>(*n).delim;
            if (d == QLatin1String("(") || d == QLatin1String("[")) say(p("open"));
            else if (d == QLatin1String(")") || d == QLatin1String("]")) say(p("close"));
            return;
        }
        case NodeType::LeftRight: {
            const auto &lr = static_cast<const LeftRightNode &>(*n);
            // The left delimiter decides for both ends, so the opening and closing words come as a
            // pair or not at all. With a brace on the left, for example, only the body is heard.
            const bool paren = lr.left == QLatin1String("(") || lr.left == QLatin1String("[");
            if (paren) say(p("open"));
            node(lr.body);
            if (paren) say(p("close"));
            return;
        }
        case NodeType::Middle: say(name(static_cast<const MiddleNode &>(*n).delim)); return;
        case NodeType::ExtArrow: {
            const auto &a = static_cast<const ExtArrowNode &>(*n);
            // Says the word for a plain right arrow, whatever the kind of arrow, followed by its
            // labels, upper one first.
            say(name(QString(QChar(0x2192))));
            node(a.above);
            node(a.below);
            return;
        }
        case NodeType::CdArrow: say(name(QString(QChar(0x2192)))); return;
        case NodeType::OverUnder: {
            const auto &o = static_cast<const OverUnderNode &>(*n);
            node(o.base);
            node(o.over);
            node(o.under);
            return;
        }
        case NodeType::MathChoice: node(static_cast<const MathChoiceNode &>(*n).d); return;
        case NodeType::Array: array(static_cast<const ArrayNode &>(*n)); return;
        case NodeType::ProofTree: proofTree(static_cast<const ProofTreeNode &>(*n)); return;
        case NodeType::Diagram: diagram(static_cast<const DiagramNode &>(*n)); return;
        case NodeType::Graphics: {
            const auto &g = static_cast<const GraphicsNode &>(*n);
            if (g.alt) say(*g.alt);
            return;
        }
        case NodeType::Verb: say(static_cast<const VerbNode &>(*n).text); return;
        case NodeType::Ref: say(static_cast<const RefNode &>(*n).name); return;
        case NodeType::Enclose: node(static_cast<const EncloseNode &>(*n).body); return;
        // These are named so that they do not reach the default branch, which would read out any
        // children they hold.
        case NodeType::Break:
        case NodeType::LineBreak:
        case NodeType::CellColor:
        case NodeType::Space:
        case NodeType::Incomplete:
        case NodeType::Error:
        case NodeType::Phantom:
        case NodeType::Rule: return;
        default:
            // The wrappers (tags, groups, colours, fonts, sizes, styles, links, classes...)
            // speak their body only.
            nodes(n->children());
            return;
        }
    }

private:
    // Empty words may be pushed freely, since result() skips them.
    void say(const QString &word) { said_.push_back(word); }
    // Looks up a formula phrase. The search compares the characters of the key, not the pointer.
    // An unknown key is returned as it is, so a misspelt key is heard literally instead of
    // failing.
    QString p(const char *key) const
    {
        auto it = w_.phrases.find(key);
        return it != w_.phrases.end() ? it->second : QString::fromLatin1(key);
    }
    // Looks up a diagram or proof phrase, trying the current language, then English, then the key
    // itself.
    QString dw(const char *key) const
    {
        auto it = w_.diagram.find(key);
        if (it != w_.diagram.end()) return it->second;
        const auto &en = wordsOf(SpeechLanguage::english).diagram;
        auto e = en.find(key);
        return e != en.end() ? e->second : QString::fromLatin1(key);
    }
    // Finds the word for a symbol: first in the table of the language, then, for English, among
    // the character names. Text found in neither is returned unchanged, which is how an ordinary
    // letter or digit without an entry is spoken as itself.
    QString name(const QString &s) const
    {
        auto it = w_.symbols.find(s);
        if (it != w_.symbols.end()) return *it;
        if (english_) {
            auto c = characterNames().find(s);
            if (c != characterNames().end()) return *c;
        }
        return s;
    }

    // Joins the symbols of a node, going into nested rows. Other node types contribute nothing, so
    // an empty result can mean that the node has content of another kind. Callers use it to
    // recognise short scripts such as "2" and to read operator names.
    static QString text(const NodePtr &n)
    {
        if (const auto *s = nodeAs<SymbolNode>(n)) return s->text;
        if (const auto *r = nodeAs<RowNode>(n)) {
            QString out;
            for (const auto &c : r->nodes) out += text(c);
            return out;
        }
        return {};
    }

    // Tells whether a part is short enough to be heard without a closing phrase. Texts, single
    // symbols and empty rows qualify, and so do rows of up to three Ord symbols: "2ab" is simple,
    // "2abc" is not. A row with anything else in it qualifies only if that is its sole element and
    // is itself simple. A missing part is not simple.
    static bool simple(const NodePtr &n)
    {
        if (!n) return false;
        if (n->type == NodeType::Text || n->type == NodeType::Symbol) return true;
        const auto *r = nodeAs<RowNode>(n);
        if (!r) return false;
        if (r->nodes.empty()) return true;
        bool allOrd = true;
        for (const auto &c : r->nodes) {
            const auto *s = nodeAs<SymbolNode>(c);
            if (!s || s->atom != AtomType::Ord) {
                allOrd = false;
                break;
            }
        }
        if (allOrd) return r->nodes.size() < 4;
        return r->nodes.size() == 1 && simple(r->nodes.front());
    }

    // Speaks a superscript. Exactly "2" and "3" have words of their own, even inside nested rows.
    // An exponent of 10 reads "to the power of 10" with no closing phrase, as two Ord symbols are
    // simple, while a longer or mixed one is closed by "end exponent" so that what follows is not
    // taken as part of it.
    void power(const NodePtr &s)
    {
        const QString t = text(s);
        if (t == QLatin1String("2")) return say(p("squared"));
        if (t == QLatin1String("3")) return say(p("cubed"));
        say(p("power"));
        node(s);
        if (!simple(s)) say(p("endPower"));
    }

    // Speaks one bound of a large operator, or nothing if it is absent. The phrase goes after the
    // bound in Bengali and Hindi and before it in the other languages.
    void limit(const char *key, const NodePtr &part)
    {
        if (!part) return;
        if (w_.postposition) {
            node(part);
            say(p(key));
        } else {
            say(p(key));
            node(part);
        }
    }

    // Speaks an operator with its scripts, either of which may be null. Sums, products and
    // integrals read them as bounds, \lim with a subscript reads that as what the limit runs over,
    // and any other operator reads them as an ordinary subscript and power, as in "sin squared".
    void op(const OpNode &o, const NodePtr &sub, const NodePtr &sup)
    {
        const auto *sym = nodeAs<SymbolNode>(o.body);
        const char *key = nullptr;
        if (sym) {
            // Only a text of one UTF-16 unit can match the codes below; 0 stands for anything else
            // and also keeps at(0) away from an empty string.
            const uint c = sym->text.size() == 1 ? sym->text.at(0).unicode() : 0;
            if (c == 0x2211) key = "sum";
            else if (c == 0x220F) key = "product";
            else if (c == 0x222B || c == 0x222C || c == 0x222D || c == 0x222E) key = "integral";
        }
        if (key) {
            say(p(key));
            limit("from", sub);
            limit("to", sup);
            // The sum and the product lead into their operand with "of"; the integral goes
            // straight on to the integrand.
            if (qstrcmp(key, "integral") != 0) say(p("of"));
            return;
        }
        if (o.cmd && *o.cmd == QLatin1String("\\lim") && sub) {
            say(p("limit"));
            node(sub);
            say(p("of"));
            return;
        }
        QString n = text(o.body);
        // Without symbols in the body the name comes from the command minus its backslash, so
        // "\max" gives "max". Only a body that is a single symbol goes through name(); a name
        // spelt in several letters is said as written.
        if (n.isEmpty()) n = o.cmd ? QString(*o.cmd).remove(QLatin1Char('\\')) : QString();
        else if (sym) n = name(n);
        say(n);
        if (sub) {
            say(p("sub"));
            node(sub);
        }
        if (sup) power(sup);
    }

    // Speaks a fraction or a binomial. A fraction with two simple parts is short, "1 over 2". If
    // either part is longer, both are announced and the end is marked, so that the listener knows
    // what lies above and below the bar.
    void frac(const FracNode &f)
    {
        // No bar and a round bracket on the left mark a binomial. With 5 above 2, English says "5
        // choose 2" and French, with the bottom first, "2 parmi 5".
        if (!f.hasBar && f.left && *f.left == QLatin1String("(")) {
            const NodePtr &first = w_.bottomFirstBinomial ? f.den : f.num;
            const NodePtr &second = w_.bottomFirstBinomial ? f.num : f.den;
            node(first);
            say(p("binom"));
            node(second);
            return;
        }
        if (simple(f.num) && simple(f.den)) {
            node(f.num);
            say(p("over"));
            node(f.den);
            return;
        }
        say(p("fraction"));
        node(f.num);
        say(p("denominator"));
        node(f.den);
        say(p("endFraction"));
    }

    void root(const SqrtNode &s)
    {
        // An index of exactly 3 has its own phrase, so the index is not spoken for "sqrt" and
        // "cbrt". With any other index the English reads "the root of index n of x".
        const char *key = !s.index ? "sqrt" : (text(s.index) == QLatin1String("3") ? "cbrt" : "root");
        // In the postposition languages the radicand comes first and the phrase after it already
        // marks where it ends, so no "endRoot" is said.
        if (w_.postposition) {
            node(s.body);
            say(p(key));
            if (qstrcmp(key, "root") == 0) node(s.index);
            return;
        }
        say(p(key));
        if (qstrcmp(key, "root") == 0) {
            node(s.index);
            say(p("of"));
        }
        node(s.body);
        if (!simple(s.body)) say(p("endRoot"));
    }

    // Collects the text found anywhere under a list label, so that a bullet is recognised even
    // when fonts or other wrappers surround it.
    static void listMark(const NodePtr &n, QString &out)
    {
        if (!n) return;
        if (const auto *t = nodeAs<TextNode>(n)) out += t->text;
        for (const auto &slot : n->nodeSlots()) listMark(slot.node, out);
    }

    // Speaks the grid-like environments. The order of the tests matters: lists and tables are
    // picked by environment name before the matrix and array kinds are checked, so one that also
    // has such a kind is not announced as a matrix. Whatever matches no test has its cells read
    // row by row without announcement.
    void array(const ArrayNode &a)
    {
        const QString &env = a.env;
        if (a.arrayKind == ArrayKind::cases) {
            say(p("cases"));
            for (const auto &row : a.rows) nodes(row.cells);
            return;
        }
        if (env == QLatin1String("itemize") || env == QLatin1String("enumerate") ||
            env == QLatin1String("description")) {
            say(p("list"));
            for (const auto &row : a.rows) {
                // With two or more cells the first is the label and the rest are content; a lone
                // cell is all content. An empty label is silent, a bullet, dash, asterisk or
                // centred dot becomes "item", and another label, such as a number, is spoken
                // itself.
                if (row.cells.size() > 1) {
                    const NodePtr &mark = row.cells.front();
                    const auto *r = nodeAs<RowNode>(mark);
                    if (!(r && r->nodes.empty())) {
                        QString t;
                        listMark(mark, t);
                        t = t.trimmed();
                        if (t == QString(QChar(0x2022)) || t == QString(QChar(0x2013)) || t == QString(QChar(0x2217)) ||
                            t == QString(QChar(0xB7)))
                            say(p("item"));
                        else node(mark);
                    }
                    for (size_t i = 1; i < row.cells.size(); ++i) node(row.cells[i]);
                } else {
                    nodes(row.cells);
                }
            }
            say(p("endList"));
            return;
        }
        if (env == QLatin1String("tabular") || env == QLatin1String("table") || env == QLatin1String("table*")) {
            say(p("table"));
            int i = 0;
            for (const auto &row : a.rows) {
                say(p("row") + QLatin1Char(' ') + QString::number(++i));
                nodes(row.cells);
            }
            say(p("endTable"));
            return;
        }
        if (a.arrayKind == ArrayKind::matrix || a.arrayKind == ArrayKind::array) {
            size_t columns = 0;
            // Rows may differ in length, so the widest one gives the column count: rows of 2 and 3
            // cells are announced as "2 by 3 matrix".
            for (const auto &row : a.rows) columns = std::max(columns, row.cells.size());
            say(QString::number(a.rows.size()) + QLatin1Char(' ') + p("by") + QLatin1Char(' ') +
                QString::number(columns) + QLatin1Char(' ') + p("matrix"));
            int i = 0;
            for (const auto &row : a.rows) {
                say(p("row") + QLatin1Char(' ') + QString::number(++i));
                nodes(row.cells);
            }
            say(p("endMatrix"));
            return;
        }
        for (const auto &row : a.rows) nodes(row.cells);
    }

    void formula(const ProofStep &s)
    {
        node(s.before);
        node(s.conclusion);
    }

    // Speaks a derivation from the leaves down. The premises' own derivations come first, then
    // this inference, so each conclusion is established before it is used. If A gives B and B
    // gives C, the result is "from A infer B from B infer C". A step without premises says nothing
    // here; its formula is spoken by the step that uses it.
    void step(const ProofStep &s)
    {
        for (const auto &pr : s.premises) step(pr);
        if (s.premises.empty()) return;
        say(dw("from"));
        bool first = true;
        for (const auto &pr : s.premises) {
            if (!first) say(dw("and"));
            first = false;
            formula(pr);
        }
        say(dw("infer"));
        formula(s);
        // One label is spoken per step: the right one if there is one, else the left.
        const auto &label = s.right ? s.right : s.left;
        if (label) {
            say(dw("by"));
            node(label);
        }
    }

    void proofTree(const ProofTreeNode &t)
    {
        say(dw("proof"));
        for (const auto &s : t.roots) {
            // A root without premises has no later step to mention it, and step() is silent for
            // it, so its formula is said here.
            if (s.premises.empty()) formula(s);
            step(s);
        }
        say(dw("endProof"));
    }

    // True for a missing cell, an empty row or a row of nothing but spaces, none of which count as
    // objects of a diagram. Children of the row must not be null, as their type is read directly.
    static bool emptyCell(const NodePtr &n)
    {
        if (!n) return true;
        const auto *r = nodeAs<RowNode>(n);
        if (!r) return false;
        for (const auto &c : r->nodes)
            if (c->type != NodeType::Space) return false;
        return true;
    }

    // Announces how many objects and arrows there are, then describes each arrow by its two ends
    // and its labels. Objects are heard through the arrows that touch them; the count covers the
    // others too.
    void diagram(const DiagramNode &d)
    {
        int objects = 0;
        for (const auto &row : d.cells)
            for (const auto &c : row)
                if (!emptyCell(c)) ++objects;
        // The filtered list serves both the announced count and the loop below, so the two agree.
        // It keeps drawn arrows whose ends are in different cells. The pointers refer to elements
        // of d.arrows, which is not changed during the call.
        std::vector<const DiagramArrow *> arrows;
        for (const auto &a : d.arrows)
            if (a.drawn && (a.fromRow != a.toRow || a.fromColumn != a.toColumn)) arrows.push_back(&a);
        say(dw("diagram") + QLatin1Char(' ') + QString::number(objects) + QLatin1Char(' ') +
            dw(objects == 1 ? "object" : "objects") + QLatin1Char(' ') + dw("and") + QLatin1Char(' ') +
            QString::number(arrows.size()) + QLatin1Char(' ') + dw(arrows.size() == 1 ? "arrow" : "arrows"));
        // Gives null for a position outside the grid, which node() then passes over. The column is
        // checked against its own row, because rows can differ in length.
        auto cell = [&](int r, int c) -> NodePtr {
            if (r < 0 || c < 0 || r >= int(d.cells.size()) || c >= int(d.cells[r].size())) return nullptr;
            return d.cells[r][c];
        };
        for (const auto *a : arrows) {
            say(dw("from"));
            node(cell(a->fromRow, a->fromColumn));
            say(dw("to"));
            node(cell(a->toRow, a->toColumn));
            for (const auto &l : a->labels) {
                say(dw("labelled"));
                node(l.content);
            }
        }
        say(dw("endDiagram"));
    }

    // Held by reference, so the tables must outlive the Speaker; those from wordsOf do.
    const Words &w_;
    bool english_;
    QStringList said_;
};

} // namespace

// A result without a root gives an empty string. The English flag is passed separately because it
// lets name() fall back on the character names.
QString toSpeech(const ParseResult &result, SpeechLanguage language, SpeechVerbosity)
{
    Speaker s(wordsOf(language), language == SpeechLanguage::english);
    if (result.root()) s.nodes(result.root()->nodes);
    return s.result();
}

} // namespace tesk::latex
