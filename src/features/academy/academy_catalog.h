#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

// The academy's catalogue of rig equipment: one language-neutral structure file and one text
// file per language under assets/academy/, built into immutable records once per language.

// A catalogue or text file that does not decode, or a member of the wrong type.
class AcademyFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct AcademyNamedJob {
  QString job;
  QString name;
  bool operator==(const AcademyNamedJob&) const = default;
};

struct AcademySource {
  QString label;
  QString url;
  bool operator==(const AcademySource&) const = default;
};

struct AcademyPin {
  long long number = 0;
  double x = 0;  // percent of the photo's width
  double y = 0;  // percent of the photo's height
  QString label;
  bool operator==(const AcademyPin&) const = default;
};

struct AcademyExtraPhoto {
  QString photo;
  std::optional<double> aspect;  // width over height; none for a size that is not a real size
  QString by;
  QString url;
  bool operator==(const AcademyExtraPhoto&) const = default;
};

struct AcademyItem {
  QString id;
  QString name;
  QString does;
  std::optional<QString> types, parts, stays, bop, depth;
  std::optional<std::int64_t> depthFt;
  QString drawing;
  std::optional<QString> photo;
  std::optional<double> photoAspect;  // none also for a zero, negative or non-finite size
  std::optional<QString> photoCaption, creditBy, creditUrl;
  std::vector<AcademySource> sources;
  std::vector<AcademyPin> pins;
  std::vector<AcademyExtraPhoto> gallery;
  std::optional<QString> model;
  std::optional<QString> how;
  std::map<QString, AcademyNamedJob> components;

  // Name, does, how, types and parts, then the pins' labels, joined by spaces, lower case.
  QString searchText() const;
  bool operator==(const AcademyItem&) const = default;
};

// A rig group or a family's category.
struct AcademyCategory {
  QString id;
  QString title;
  QString intro;
  std::vector<AcademyItem> items;
};

struct AcademyFamily {
  QString id;
  QString title;
  QString intro;
  std::vector<AcademyCategory> categories;
};

struct AcademyExplorePoint {
  QString id;
  double x = 0;
  double y = 0;
  bool operator==(const AcademyExplorePoint&) const = default;
};

struct AcademyExplore {
  std::vector<AcademyExplorePoint> points;
};

struct AcademyRig3dText {
  std::map<QString, QString> views;
  QString flow;
  QString labels;
  std::map<QString, AcademyNamedJob> parts;
};

class AcademyCatalog {
 public:
  static constexpr const char* kCatalogPath = "assets/academy/catalog.json";
  // The seven languages with a text file; any other code reads as "en".
  static QString languageOrEnglish(const QString& language);

  // The catalogue of a language, built once per process and then served from the cache.
  // Fails with AssetReadError (catalogue or English text unreadable) or AcademyFormatError.
  static QCoro::Task<std::shared_ptr<const AcademyCatalog>> load(QString language);
  // Builds from the decoded files (JSON text). Throws AcademyFormatError.
  static std::shared_ptr<const AcademyCatalog> fromJson(const QByteArray& catalog, const QByteArray& languageText,
                                                        const QByteArray& englishText);

  std::vector<AcademyCategory> rigGroups;
  std::vector<AcademyFamily> families;
  AcademyExplore explore;
  AcademyRig3dText rig3d;

  // Derived on every use; pointers stay valid for the catalogue's life.
  std::vector<const AcademyItem*> rigTypes() const;
  std::vector<const AcademyCategory*> categories() const;
  std::vector<const AcademyItem*> items() const;
  const AcademyItem* item(const QString& id) const;
  std::vector<const AcademyItem*> search(const QString& query) const;
  const AcademyItem* bestMatch(const QString& text) const;
  // The category holding this very record (identity, not an equal id), or none.
  const AcademyCategory* categoryOf(const AcademyItem* item) const;

  // Tests only: forget the built catalogues.
  static void clearCacheForTests();

 private:
  // Each item's lower-cased search text, worked out once when the catalogue is built: a
  // search runs on every keystroke, and joining and lower-casing every item's texts again
  // cost more than the search itself. A catalogue assembled by hand (or copied) has none
  // that matches its items, and works the texts out per search.
  std::vector<std::pair<const AcademyItem*, QString>> searchTexts_;
  template <class Each>
  void eachSearchText(Each each) const;
};

struct AcademyFoundItem {
  QString id;
  QString name;
  bool operator==(const AcademyFoundItem&) const = default;
};

// The item that free words name best, in the language's catalogue and then in English; the
// name is the language's. Failed loads reach the caller.
QCoro::Task<std::optional<AcademyFoundItem>> findAcademyItem(QString text, QString language);
