#include "features/academy/academy_catalog.h"

#include "core/platform/app_assets.h"
#include "core/utils/json.h"
#include "features/academy/academy_prefetch.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace {

const QStringList kLanguages{QStringLiteral("en"), QStringLiteral("ar"), QStringLiteral("es"), QStringLiteral("fr"),
                             QStringLiteral("pt"), QStringLiteral("ru"), QStringLiteral("zh")};

std::map<QString, std::shared_ptr<const AcademyCatalog>>& cache() {
  static std::map<QString, std::shared_ptr<const AcademyCatalog>> c;
  return c;
}

[[noreturn]] void fail(const std::string& what) { throw AcademyFormatError(what); }

std::string keyName(std::string_view key) {
  std::string out;
  out.reserve(key.size() + 2);
  out.append(1, '"').append(key).append(1, '"');
  return out;
}

Json decode(const QByteArray& bytes, const char* what) {
  auto j = json::parse(std::string_view(bytes.constData(), size_t(bytes.size())));
  if (!j) fail(std::string(what) + " is not valid JSON");
  if (!j->is_object()) fail(std::string(what) + ": the top level is not an object");
  return std::move(*j);
}

const Json* member(const Json& o, std::string_view key) {
  if (!o.is_object()) return nullptr;
  const auto it = o.find(key);
  return it == o.end() ? nullptr : &*it;
}

const Json& required(const Json& o, std::string_view key) {
  const Json* v = member(o, key);
  if (!v) fail("missing " + keyName(key));
  return *v;
}

QString asText(const Json& v, std::string_view key) {
  if (!v.is_string()) fail(keyName(key) + " is not text");
  return QString::fromStdString(v.get<std::string>());
}

double asNumber(const Json& v, std::string_view key) {
  if (!v.is_number()) fail(keyName(key) + " is not a number");
  const double d = v.get<double>();
  if (!std::isfinite(d)) fail(keyName(key) + " is not a finite number");
  return d;
}

const Json& asList(const Json& v, std::string_view key) {
  if (!v.is_array()) fail(keyName(key) + " is not a list");
  return v;
}

const Json& asObject(const Json& v, std::string_view key) {
  if (!v.is_object()) fail(keyName(key) + " is not an object");
  return v;
}

QString reqText(const Json& o, std::string_view key) { return asText(required(o, key), key); }

std::optional<QString> optText(const Json& o, std::string_view key) {
  const Json* v = member(o, key);
  if (!v) return std::nullopt;
  return asText(*v, key);
}

// An item page's section: absent, or blank after trimming, is none.
std::optional<QString> sectionText(const Json& o, std::string_view key) {
  auto t = optText(o, key);
  if (t && t->trimmed().isEmpty()) return std::nullopt;
  return t;
}

// A size read as width over height; a zero, negative or non-finite side reads as absent so
// that the screens fall back to their default shape instead of an infinite one.
std::optional<double> aspectOf(const Json& size, std::string_view key) {
  asList(size, key);
  if (size.size() < 2) fail(keyName(key) + " has fewer than two numbers");
  const Json& w = size[0];
  const Json& h = size[1];
  if (!w.is_number() || !h.is_number()) fail(keyName(key) + " holds a value that is not a number");
  const double wd = w.get<double>(), hd = h.get<double>();
  if (!std::isfinite(wd) || !std::isfinite(hd) || wd <= 0 || hd <= 0) return std::nullopt;
  const double a = wd / hd;
  if (!std::isfinite(a) || a <= 0) return std::nullopt;
  return a;
}

std::map<QString, AcademyNamedJob> namedJobs(const Json& o, std::string_view key) {
  std::map<QString, AcademyNamedJob> out;
  for (const auto& [k, v] : asObject(o, key).items()) {
    asObject(v, key);
    out[QString::fromStdString(k)] = AcademyNamedJob{reqText(v, "job"), reqText(v, "name")};
  }
  return out;
}

// Truncated toward zero, clamped first: a cast of an out-of-range double is undefined.
std::int64_t feet(double d) {
  constexpr double lim = 9.2e18;
  return static_cast<std::int64_t>(std::trunc(std::clamp(d, -lim, lim)));
}

AcademyItem buildItem(const Json& o, const Json& words) {
  asObject(o, "items");
  AcademyItem it;
  it.id = reqText(o, "id");
  it.drawing = reqText(o, "drawing");
  for (const Json& s : asList(required(o, "sources"), "sources")) {
    asObject(s, "sources");
    it.sources.push_back(AcademySource{reqText(s, "label"), reqText(s, "url")});
  }
  it.photo = optText(o, "photo");
  if (const Json* ps = member(o, "photoSize")) it.photoAspect = aspectOf(*ps, "photoSize");
  if (const Json* c = member(o, "credit")) {
    asObject(*c, "credit");
    it.creditBy = optText(*c, "by");
    it.creditUrl = optText(*c, "url");
  }
  if (const Json* d = member(o, "depthFt")) it.depthFt = feet(asNumber(*d, "depthFt"));
  if (const Json* g = member(o, "gallery")) {
    for (const Json& e : asList(*g, "gallery")) {
      asObject(e, "gallery");
      AcademyExtraPhoto p;
      p.photo = reqText(e, "photo");
      p.aspect = aspectOf(required(e, "photoSize"), "photoSize");
      const Json& credit = asObject(required(e, "credit"), "credit");
      p.by = reqText(credit, "by");
      p.url = reqText(credit, "url");
      it.gallery.push_back(std::move(p));
    }
  }
  it.model = optText(o, "model");

  // Texts.
  it.name = optText(words, "name").value_or(it.id);
  it.does = optText(words, "does").value_or(QString());
  // The page's sections, read in this order: a failure names the first bad one.
  struct Section {
    std::optional<QString> AcademyItem::*field;
    std::string_view key;
  };
  static constexpr Section kSections[] = {{&AcademyItem::types, "types"},
                                          {&AcademyItem::parts, "parts"},
                                          {&AcademyItem::stays, "stays"},
                                          {&AcademyItem::bop, "bop"},
                                          {&AcademyItem::depth, "depth"},
                                          {&AcademyItem::how, "how"},
                                          {&AcademyItem::photoCaption, "photoCaption"}};
  for (const Section& section : kSections) it.*section.field = sectionText(words, section.key);
  if (const Json* c = member(words, "components")) it.components = namedJobs(*c, "components");
  QStringList labels;
  if (const Json* l = member(words, "pins"))
    for (const Json& t : asList(*l, "pins")) labels << asText(t, "pins");

  if (const Json* pins = member(o, "pins")) {
    for (const Json& p : asList(*pins, "pins")) {
      asList(p, "pins");
      if (p.size() < 3) fail("a pin has fewer than three numbers");
      if (!p[0].is_number_integer()) fail("a pin number is not an integer");
      AcademyPin pin;
      pin.number = p[0].is_number_unsigned() ? static_cast<long long>(std::min<std::uint64_t>(
                                                   p[0].get<std::uint64_t>(), std::numeric_limits<long long>::max()))
                                             : p[0].get<long long>();
      pin.x = asNumber(p[1], "pins");
      pin.y = asNumber(p[2], "pins");
      const auto i = qsizetype(it.pins.size());
      pin.label = i < labels.size() ? labels[i] : QString();
      it.pins.push_back(std::move(pin));
    }
  }
  return it;
}

class Builder {
 public:
  Builder(const Json& lang, const Json& en) : lang_(lang), en_(en) {}

  // The English entry's members overlaid by the language's, member by member.
  Json words(std::string_view section, const QString& id) const {
    Json out = Json::object();
    const std::string key = id.toStdString();
    for (const Json* file : {&en_, &lang_}) {
      const Json* s = member(*file, section);
      if (!s) continue;
      asObject(*s, section);
      const Json* e = member(*s, key);
      if (!e) continue;
      asObject(*e, section);
      for (const auto& [k, v] : e->items()) out[k] = v;
    }
    return out;
  }

  AcademyCategory category(const Json& o, std::string_view section) const {
    asObject(o, section);
    AcademyCategory c;
    c.id = reqText(o, "id");
    const Json w = words(section, c.id);
    c.title = optText(w, "title").value_or(c.id);
    c.intro = optText(w, "intro").value_or(QString());
    for (const Json& i : asList(required(o, "items"), "items")) {
      asObject(i, "items");
      c.items.push_back(buildItem(i, words("items", reqText(i, "id"))));
    }
    return c;
  }

  AcademyRig3dText rig3d() const {
    Json merged = Json::object();
    for (const Json* file : {&en_, &lang_})
      if (const Json* r = member(*file, "rig3d"))
        for (const auto& [k, v] : asObject(*r, "rig3d").items()) merged[k] = v;
    AcademyRig3dText t;
    if (const Json* v = member(merged, "views"))
      for (const auto& [k, label] : asObject(*v, "views").items())
        t.views[QString::fromStdString(k)] = asText(label, "views");
    t.flow = optText(merged, "flow").value_or(QString());
    t.labels = optText(merged, "labels").value_or(QString());
    if (const Json* s = member(merged, "steps"))
      for (const Json& step : asList(*s, "steps")) asText(step, "steps");
    if (const Json* p = member(merged, "parts")) t.parts = namedJobs(*p, "parts");
    return t;
  }

 private:
  const Json& lang_;
  const Json& en_;
};

QStringList pieces(const QString& text, const QRegularExpression& separators) {
  return text.toLower().split(separators, Qt::SkipEmptyParts);
}

}  // namespace

QString AcademyItem::searchText() const {
  QStringList parts_{name, does, how.value_or(QString()), types.value_or(QString()), parts.value_or(QString())};
  for (const AcademyPin& p : pins) parts_ << p.label;
  return parts_.join(QLatin1Char(' ')).toLower();
}

QString AcademyCatalog::languageOrEnglish(const QString& language) {
  return kLanguages.contains(language) ? language : QStringLiteral("en");
}

std::shared_ptr<const AcademyCatalog> AcademyCatalog::fromJson(const QByteArray& catalog,
                                                               const QByteArray& languageText,
                                                               const QByteArray& englishText) {
  const Json cat = decode(catalog, "the academy catalogue");
  const Json en = decode(englishText, "the English academy texts");
  const Json lang = decode(languageText, "the academy texts");
  const Builder b(lang, en);
  auto out = std::make_shared<AcademyCatalog>();
  out->rig3d = b.rig3d();
  for (const Json& g : asList(required(cat, "rigGroups"), "rigGroups"))
    out->rigGroups.push_back(b.category(g, "groups"));
  for (const Json& f : asList(required(cat, "families"), "families")) {
    asObject(f, "families");
    AcademyFamily fam;
    fam.id = reqText(f, "id");
    const Json w = b.words("families", fam.id);
    fam.title = reqText(w, "title");
    fam.intro = reqText(w, "intro");
    for (const Json& c : asList(required(f, "categories"), "categories"))
      fam.categories.push_back(b.category(c, "categories"));
    out->families.push_back(std::move(fam));
  }
  const Json& ex = asObject(required(cat, "explore"), "explore");
  reqText(ex, "drawing");
  asNumber(required(ex, "aspect"), "aspect");
  for (const Json& p : asList(required(ex, "points"), "points")) {
    asObject(p, "points");
    out->explore.points.push_back(
        AcademyExplorePoint{reqText(p, "id"), asNumber(required(p, "x"), "x"), asNumber(required(p, "y"), "y")});
  }
  for (const AcademyItem* i : out->items()) out->searchTexts_.emplace_back(i, i->searchText());
  return out;
}

template <class Each>
void AcademyCatalog::eachSearchText(Each each) const {
  const std::vector<const AcademyItem*> all = items();
  bool kept = all.size() == searchTexts_.size();
  for (std::size_t k = 0; kept && k < all.size(); ++k) kept = all[k] == searchTexts_[k].first;
  if (kept) {
    for (const auto& [item, text] : searchTexts_) each(item, text);
    return;
  }
  for (const AcademyItem* i : all) each(i, i->searchText());
}

QCoro::Task<std::shared_ptr<const AcademyCatalog>> AcademyCatalog::load(QString language) {
  const QString lang = languageOrEnglish(language);
  // A named copy, not an iterator in a condition: GCC 12 loses those across co_return.
  std::shared_ptr<const AcademyCatalog> cached;
  if (cache().count(lang)) cached = cache().at(lang);
  if (cached) co_return cached;
  const QString catText = co_await AcademyPrefetch::read(QString::fromLatin1(kCatalogPath));
  const QString enText = co_await AcademyPrefetch::read(AcademyPrefetch::textPath(QStringLiteral("en")));
  std::optional<QString> langText;
  if (lang != QLatin1String("en")) {
    try {
      langText = co_await AcademyPrefetch::read(AcademyPrefetch::textPath(lang));
    } catch (const AssetReadError& e) {
      qDebug().noquote() << "[Kestrove academy] no texts for" << lang << "- English serves:" << e.what();
    }
  }
  QElapsedTimer watch;
  watch.start();
  const QByteArray enBytes = enText.toUtf8();
  auto built = fromJson(catText.toUtf8(), langText ? langText->toUtf8() : enBytes, enBytes);
  qDebug().noquote() << QStringLiteral("[Kestrove academy] catalog %1 parse %2 ms").arg(lang).arg(watch.elapsed());
  cache()[lang] = built;
  co_return built;
}

void AcademyCatalog::clearCacheForTests() { cache().clear(); }

std::vector<const AcademyItem*> AcademyCatalog::rigTypes() const {
  std::vector<const AcademyItem*> out;
  for (const auto& g : rigGroups)
    for (const auto& i : g.items) out.push_back(&i);
  return out;
}

std::vector<const AcademyCategory*> AcademyCatalog::categories() const {
  std::vector<const AcademyCategory*> out;
  for (const auto& f : families)
    for (const auto& c : f.categories) out.push_back(&c);
  return out;
}

std::vector<const AcademyItem*> AcademyCatalog::items() const {
  auto out = rigTypes();
  for (const auto* c : categories())
    for (const auto& i : c->items) out.push_back(&i);
  return out;
}

const AcademyItem* AcademyCatalog::item(const QString& id) const {
  for (const auto* i : items())
    if (i->id == id) return i;
  return nullptr;
}

std::vector<const AcademyItem*> AcademyCatalog::search(const QString& query) const {
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  const QStringList words = pieces(query, blanks);
  std::vector<const AcademyItem*> out;
  if (words.isEmpty()) return out;
  eachSearchText([&](const AcademyItem* i, const QString& text) {
    for (const QString& w : words)
      if (!text.contains(w)) return;
    out.push_back(i);
  });
  return out;
}

const AcademyItem* AcademyCatalog::bestMatch(const QString& text) const {
  static const QRegularExpression separators(QStringLiteral("[\\s_\\-/,]+"));
  QStringList words;
  for (const QString& w : pieces(text, separators))
    if (w.size() >= 3) words << w;
  if (words.isEmpty()) return nullptr;
  const AcademyItem* best = nullptr;
  int bestScore = 0;
  eachSearchText([&](const AcademyItem* i, const QString& all) {
    const QString name = i->name.toLower();
    int score = 0;
    for (const QString& w : words) score += name.contains(w) ? 3 : all.contains(w) ? 1 : 0;
    if (score > bestScore) {
      bestScore = score;
      best = i;
    }
  });
  return best;
}

const AcademyCategory* AcademyCatalog::categoryOf(const AcademyItem* item) const {
  for (const auto& g : rigGroups)
    for (const auto& i : g.items)
      if (&i == item) return &g;
  for (const auto* c : categories())
    for (const auto& i : c->items)
      if (&i == item) return c;
  return nullptr;
}

QCoro::Task<std::optional<AcademyFoundItem>> findAcademyItem(QString text, QString language) {
  const auto local = co_await AcademyCatalog::load(language);
  const AcademyItem* found = local->bestMatch(text);
  std::shared_ptr<const AcademyCatalog> english;
  if (!found) {
    english = co_await AcademyCatalog::load(QStringLiteral("en"));
    found = english->bestMatch(text);
  }
  if (!found) co_return std::nullopt;
  const AcademyItem* named = local->item(found->id);
  co_return AcademyFoundItem{found->id, named ? named->name : found->name};
}
