/*
 * Turns the directory's JSON answer into account records and answers questions about one record.
 * Two routes lead to a record: from a parsed JSON object, or from the raw bytes, which are read
 * twice, once by a streaming parser for the fields and once by a byte scan for where each
 * account's text lies. Both routes gather the fields in the same struct and pass them through
 * dataOf, which derives the lower-cased texts and the instants. The record then shares that data
 * as const, and the one part filled in later, the parsed object behind raw(), is guarded by a
 * lock. Date texts go through a hand-written reader for the usual form, then Qt's, then a search
 * for the HTTP form.
 */
#include "features/admin/users/admin_user_summary.h"

#include "core/utils/json.h"
#include "features/admin/users/admin_user_summary_data.h"

#include <QByteArray>
#include <QTimeZone>
#include <cstring>

namespace {

// Keeps the moment and drops the zone, so dates written with different offsets compare as plain
// numbers.
std::optional<qint64> instant(const std::optional<QDateTime>& t) {
  if (!t) return std::nullopt;
  return t->toMSecsSinceEpoch();
}

// The reverse of instant: without a zone argument Qt gives local time, whatever zone the text was
// written in.
std::optional<QDateTime> toLocal(std::optional<qint64> ms) {
  if (!ms) return std::nullopt;
  return QDateTime::fromMSecsSinceEpoch(*ms);
}

// A flag is true only as the JSON literal true.
bool flagOf(const Json& j, const char* key) {
  // The type is checked before get<bool>, which throws on another type; the text "true" and the
  // number 1 both read as false.
  const Json* v = json::find(j, key);
  return v && v->is_boolean() && v->get<bool>();
}

// Reads exactly n ASCII digits starting at `at`. The length is checked first, so callers may ask
// past the end, and `out` is written only on success.
bool digits(QStringView t, qsizetype at, qsizetype n, int& out) {
  if (at + n > t.size()) return false;
  int v = 0;
  for (qsizetype i = at; i < at + n; ++i) {
    const char16_t c = t[i].unicode();
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + int(c - u'0');
  }
  out = v;
  return true;
}

// The form the server writes, "2025-06-03T14:05:00.123Z" or with "+02:00", read without the
// general reader (which costs a few microseconds a date); anything else goes to Qt's reader.
std::optional<QDateTime> plainIsoInstant(QStringView t) {
  // ms starts at 0 because the fraction is optional; the others are set by the digits calls below
  // before they are used.
  int y, mo, d, h, mi, sec, ms = 0;
  // The minimum of 20 characters is the 19 of date and time plus at least a zone letter, and it
  // makes the fixed indexes here and t[19] below valid.
  if (t.size() < 20 || !digits(t, 0, 4, y) || t[4] != u'-' || !digits(t, 5, 2, mo) || t[7] != u'-' ||
      !digits(t, 8, 2, d) || t[10] != u'T' || !digits(t, 11, 2, h) || t[13] != u':' || !digits(t, 14, 2, mi) ||
      t[16] != u':' || !digits(t, 17, 2, sec))
    return std::nullopt;
  qsizetype i = 19;
  if (t[i] == u'.') {
    // n counts the fraction's digits. More than three are left to Qt's reader, as ms holds whole
    // milliseconds.
    qsizetype n = 0;
    while (i + 1 + n < t.size() && t[i + 1 + n].isDigit() && t[i + 1 + n].unicode() < 128) ++n;
    if (n < 1 || n > 3 || !digits(t, i + 1, n, ms)) return std::nullopt;
    // Scales a short fraction to milliseconds: ".5" is read as 5, then becomes 50 and 500; ".123"
    // stays 123.
    for (qsizetype k = n; k < 3; ++k) ms *= 10;
    i += 1 + n;
  }
  // A zone is required here, and it must end the text: "Z" leaves the offset at 0, "+02:00" gives
  // 120 and "-05:30" gives -330. A time without a zone goes to Qt's reader.
  int offsetMinutes = 0;
  if (i < t.size() && t[i] == u'Z' && i + 1 == t.size()) {
  } else if (i + 6 == t.size() && (t[i] == u'+' || t[i] == u'-') && t[i + 3] == u':') {
    int oh, om;
    if (!digits(t, i + 1, 2, oh) || !digits(t, i + 4, 2, om) || oh > 23 || om > 59) return std::nullopt;
    offsetMinutes = (t[i] == u'+' ? 1 : -1) * (oh * 60 + om);
  } else {
    return std::nullopt;
  }
  const QDate date(y, mo, d);
  // The digits were checked for shape alone, so the ranges are checked here; 30 February or a
  // second of 60 is not accepted on this path.
  if (!date.isValid() || h > 23 || mi > 59 || sec > 59) return std::nullopt;
  const qint64 days = date.toJulianDay() - QDate(1970, 1, 1).toJulianDay();
  // The offset is subtracted because local time is UTC plus the offset. For
  // "1970-01-02T00:00:00+02:00", days is 1 and the minutes are 1440 - 120 = 1320, which gives
  // 79200000 ms, 22:00 UTC on 1 January.
  const qint64 at = ((days * 24 + h) * 60 + mi - offsetMinutes) * 60000LL + sec * 1000LL + ms;
  return QDateTime::fromMSecsSinceEpoch(at, QTimeZone::utc());
}

std::optional<QDateTime> isoDate(const QString& text) {
  const QString t = text.trimmed();
  // Ten characters is the length of a date alone, "2025-06-03", so shorter text is refused before
  // either reader runs.
  if (t.size() < 10) return std::nullopt;
  if (auto fast = plainIsoInstant(t)) return fast;
  QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
  if (!dt.isValid()) return std::nullopt;
  return dt;
}

// The letters, digits and underscore that a pattern's \w stands for in ASCII; a "month" such as
// "a_1" therefore fits the shape and is refused later by the table of names.
bool asciiWord(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// The first place in the text that reads "D MMM YYYY HH:MM:SS" (the day one or two digits, the
// month three word letters), as a search for that pattern would find it.
std::optional<QDateTime> httpDate(const QString& text) {
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const QStringView t(text);
  for (qsizetype i = 0; i < t.size(); ++i) {
    int day;
    qsizetype at;
    // The two-digit day is tried at each position before moving on, so "13 Jun" gives 13 at its
    // first digit and the scan does not reach the 3. `at` is left on the first letter of the
    // month.
    if (digits(t, i, 2, day) && i + 2 < t.size() && t[i + 2] == u' ') at = i + 3;
    else if (digits(t, i, 1, day) && i + 1 < t.size() && t[i + 1] == u' ') at = i + 2;
    else continue;
    // From `at` the rest takes 17 characters: month 0 to 2, year 4 to 7, hour 9 and 10, minute 12
    // and 13, second 15 and 16, with separators between. This one length check covers the indexes
    // used here and in the next test.
    if (at + 17 > t.size() || !asciiWord(t[at].unicode()) || !asciiWord(t[at + 1].unicode()) ||
        !asciiWord(t[at + 2].unicode()) || t[at + 3] != u' ')
      continue;
    int y, h, mi, sec;
    if (!digits(t, at + 4, 4, y) || t[at + 8] != u' ' || !digits(t, at + 9, 2, h) || t[at + 11] != u':' ||
        !digits(t, at + 12, 2, mi) || t[at + 14] != u':' || !digits(t, at + 15, 2, sec))
      continue;
    // The first match decides: a month outside the twelve is no date at all.
    const QStringView month = t.mid(at, 3);
    int mon = 0;
    for (int m = 0; m < 12; ++m) {
      if (month == QLatin1String(months[m])) {
        mon = m + 1;
        break;
      }
    }
    if (mon == 0) return std::nullopt;
    // As with the month, a first match with an impossible day or time, such as 31 Feb or 25:00:00,
    // ends the search instead of trying further along the text.
    const QDate date(y, mon, day);
    const QTime time(h, mi, sec);
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    // Kept in UTC: the instant is the same, and converting each of thousands of dates to local
    // time here would ask the C library for the zone every time.
    return QDateTime(date, time, QTimeZone::utc());
  }
  return std::nullopt;
}

}  // namespace

// The ISO form goes first because it is tied to the whole text, while the HTTP form is searched
// for anywhere in it. The result may be in UTC or in another zone, so compare instants rather than
// the printed parts.
std::optional<QDateTime> readDirectoryDate(const QString& text) {
  if (auto iso = isoDate(text)) return iso;
  return httpDate(text);
}

// Delegating with an empty object gives even a default record its own data, so the accessors can
// dereference d_ without a check.
AdminUserSummary::AdminUserSummary() : AdminUserSummary(Json::object()) {}

// The fields of one account as they came, before they are read into the record.
struct AccountFields {
  // Optional keeps "absent or not a string" apart from an empty string. The display name keeps
  // that difference in the record; for uid and email dataOf turns absent into empty.
  std::optional<QString> uid, email, displayName, createdAt, lastSignIn, lastActive;
  QStringList providers;
  bool emailConfirmed = false, isAdmin = false, disabled = false, suspended = false;
};

namespace {

// Missing text and text that is no date both end as absent, so an unreadable date does not fail
// the account.
std::optional<qint64> instantOf(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  return instant(readDirectoryDate(*text));
}

// The step both decoding routes share. It leaves raw and rawText unset: the caller must fill one
// of them before the data becomes const, or raw() has nothing to show.
std::shared_ptr<AdminUserSummary::Data> dataOf(AccountFields&& f) {
  auto d = std::make_shared<AdminUserSummary::Data>();
  d->uid = f.uid.value_or(QString());
  d->email = f.email.value_or(QString());
  d->emailLower = d->email.toLower();
  d->displayName = std::move(f.displayName);
  // The lower-cased name is set only with a name; matchesPrepared checks the name before using it.
  if (d->displayName) d->displayNameLower = d->displayName->toLower();
  d->createdAt = instantOf(f.createdAt);
  d->lastSignIn = instantOf(f.lastSignIn);
  d->lastActive = instantOf(f.lastActive);
  // With both times the later wins: a sign-in at 1000 and activity at 3000 give 3000. With one,
  // that one is used; with neither, the record counts as never seen.
  if (d->lastSignIn && d->lastActive) d->lastSeen = std::max(*d->lastSignIn, *d->lastActive);
  else d->lastSeen = d->lastSignIn ? d->lastSignIn : d->lastActive;
  d->providers = std::move(f.providers);
  d->emailConfirmed = f.emailConfirmed;
  d->isAdmin = f.isAdmin;
  d->disabled = f.disabled;
  d->suspended = f.suspended;
  return d;
}

// A value of another kind, null included, reads as absent; the type check must come before
// get_ref, which throws on a mismatch.
std::optional<QString> textOf(const Json& j, const char* key) {
  const Json* v = json::find(j, key);
  if (!v || !v->is_string()) return std::nullopt;
  return QString::fromStdString(v->get_ref<const std::string&>());
}

}  // namespace

// Reads the fields first and moves the object into the record last, since moving it earlier would
// leave nothing to read. raw is filled at once here, so rawText stays empty.
AdminUserSummary::AdminUserSummary(Json object) {
  AccountFields f;
  f.uid = textOf(object, "uid");
  f.email = textOf(object, "email");
  f.displayName = textOf(object, "displayName");
  f.createdAt = textOf(object, "createdAt");
  f.lastSignIn = textOf(object, "lastSignIn");
  f.lastActive = textOf(object, "lastActive");
  f.providers = json::texts(object, "providers");
  f.emailConfirmed = flagOf(object, "emailConfirmed");
  f.isAdmin = flagOf(object, "isAdmin");
  f.disabled = flagOf(object, "disabled");
  f.suspended = flagOf(object, "suspended");
  auto d = dataOf(std::move(f));
  d->raw = std::move(object);
  d_ = std::move(d);
}

// Takes data that is already complete. The pointer must not be null, as the accessors use it
// unchecked.
AdminUserSummary::AdminUserSummary(std::shared_ptr<const Data> data) : d_(std::move(data)) {}

QString AdminUserSummary::uid() const { return d_->uid; }
QString AdminUserSummary::email() const { return d_->email; }
std::optional<QString> AdminUserSummary::displayName() const { return d_->displayName; }
std::optional<QDateTime> AdminUserSummary::createdAt() const { return toLocal(d_->createdAt); }
std::optional<QDateTime> AdminUserSummary::lastSignIn() const { return toLocal(d_->lastSignIn); }
std::optional<QDateTime> AdminUserSummary::lastActive() const { return toLocal(d_->lastActive); }
std::optional<QDateTime> AdminUserSummary::lastSeen() const { return toLocal(d_->lastSeen); }
QStringList AdminUserSummary::providers() const { return d_->providers; }
bool AdminUserSummary::emailConfirmed() const { return d_->emailConfirmed; }
bool AdminUserSummary::isAdmin() const { return d_->isAdmin; }
bool AdminUserSummary::disabled() const { return d_->disabled; }
bool AdminUserSummary::suspended() const { return d_->suspended; }
const Json& AdminUserSummary::raw() const {
  // Copies of a record share one Data, so two threads may ask at once; the lock lets one of them
  // parse and the other find the result. The reference handed out outlives the lock because raw,
  // once set, is not replaced here, and it lasts as long as some record holds the data.
  std::lock_guard lock(d_->rawLock);
  // Text that fails to parse becomes an empty object, which is stored too, so the attempt is not
  // repeated.
  if (!d_->raw) d_->raw = json::parse(std::string_view(d_->rawText)).value_or(Json::object());
  return *d_->raw;
}

// A query of nothing but spaces matches each account. For many accounts, build the matcher once
// and call matchesPrepared.
bool AdminUserSummary::matches(const QString& query) const {
  const QString trimmed = query.trimmed();
  if (trimmed.isEmpty()) return true;
  return matchesPrepared(trimmed, QStringMatcher(trimmed.toLower()));
}

// `lowered` must be made from the lower-case form of `trimmed`; the two are not checked against
// each other.
bool AdminUserSummary::matchesPrepared(const QString& trimmed, const QStringMatcher& lowered) const {
  if (trimmed.isEmpty()) return true;
  if (lowered.indexIn(d_->emailLower) >= 0) return true;
  if (d_->displayName && lowered.indexIn(d_->displayNameLower) >= 0) return true;
  // The identifier is compared whole and with its case, so part of a uid, or one typed in another
  // case, finds nothing.
  return d_->uid == trimmed;
}

UserDirectory decodeUserDirectory(Json answer) {
  UserDirectory out;
  if (!answer.is_object()) {
    out.error = QStringLiteral("The directory's answer is not a JSON object.");
    return out;
  }
  auto it = answer.find("users");
  if (it == answer.end() || it->is_null()) return out;
  if (!it->is_array()) {
    out.error = QStringLiteral("The directory's \"users\" is not a list.");
    return out;
  }
  out.users.reserve(it->size());
  // The elements are moved out of the answer, which this function took by value, so no account's
  // tree is copied.
  for (Json& element : *it) {
    if (!element.is_object()) {
      // One bad entry fails the whole answer; the accounts read so far are dropped so that an
      // error does not come with a partial list.
      out.users.clear();
      out.error = QStringLiteral("An entry of the directory is not an object.");
      return out;
    }
    out.users.emplace_back(std::move(element));
  }
  return out;
}

namespace {

// One pass over the answer's text that reads each account's fields as they go by, without
// building a document: a directory of fifty thousand accounts is some 20 MB of JSON.
class DirectoryReader : public nlohmann::json_sax<Json> {
 public:
  std::vector<AccountFields> accounts;
  QString error;
  bool sawUsers = false;

  bool null() override { return scalar(Kind::null); }
  bool boolean(bool v) override {
    // Stored before scalar runs, because assign reads it from there.
    boolValue_ = v;
    return scalar(Kind::boolean);
  }
  bool number_integer(number_integer_t) override { return scalar(Kind::other); }
  bool number_unsigned(number_unsigned_t) override { return scalar(Kind::other); }
  bool number_float(number_float_t, const string_t&) override { return scalar(Kind::other); }
  bool binary(binary_t&) override { return scalar(Kind::other); }
  bool string(string_t& s) override {
    // Depth 4 is the inside of an account's "providers" list. Strings there are collected one by
    // one; other values in it fall through to scalar, which ignores that depth.
    if (depth_ == 4 && inProviders_) {
      current_.providers << QString::fromStdString(s);
      return true;
    }
    // Points into the parser's own string, so it is good for this call alone; scalar copies the
    // text before returning.
    text_ = &s;
    return scalar(Kind::text);
  }
  // Keys matter at two depths: in the root, to spot "users", and in an account, to pick the field.
  // Keys nested deeper leave field_ alone.
  bool key(string_t& k) override {
    if (depth_ == 1) usersKey_ = k == "users";
    else if (depth_ == 3) field_ = fieldOf(k);
    return true;
  }
  bool start_object(std::size_t) override {
    if (depth_ == 0) {
      ++depth_;
      return true;
    }
    if (depth_ == 1 && usersKey_) return fail(QStringLiteral("The directory's \"users\" is not a list."));
    // Starts each account from blank. The last one was moved away, and values at the same depth
    // outside "users" may have written to current_ in between.
    if (depth_ == 2 && inUsers_) current_ = AccountFields();
    // An object given as a field's value, such as "email": {}, counts as a value of the wrong
    // kind.
    if (depth_ == 3) dropField();
    ++depth_;
    return true;
  }
  bool end_object() override {
    --depth_;
    // The depth has already gone down, so 2 means the object that just closed was an entry of the
    // list and not something nested in it.
    if (depth_ == 2 && inUsers_) accounts.push_back(std::move(current_));
    return true;
  }
  bool start_array(std::size_t) override {
    if (depth_ == 0) return fail(QStringLiteral("The directory's answer is not a JSON object."));
    if (depth_ == 1 && usersKey_) {
      // A later "users" replaces an earlier one, as in a document.
      accounts.clear();
      sawUsers = true;
      inUsers_ = true;
    } else if (depth_ == 3) {
      inProviders_ = field_ == Field::providers;
      // A list is right for "providers" alone. A second "providers" list starts empty, so the two
      // are not joined.
      if (!inProviders_) dropField();
      else current_.providers.clear();
    }
    ++depth_;
    return true;
  }
  bool end_array() override {
    --depth_;
    // After the decrement, 1 means the "users" list has closed and 3 means a list inside an
    // account has.
    if (depth_ == 1) inUsers_ = false;
    if (depth_ == 3) inProviders_ = false;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    // A reason set earlier by fail is kept, being more exact than this one.
    if (error.isEmpty()) error = QStringLiteral("The directory's answer is not JSON.");
    return false;
  }

 private:
  enum class Kind { null, boolean, text, other };
  enum class Field {
    none,
    uid,
    email,
    displayName,
    createdAt,
    lastSignIn,
    lastActive,
    providers,
    emailConfirmed,
    isAdmin,
    disabled,
    suspended
  };

  // Names are matched exactly, case included; an unknown key gives none, and its value is skipped.
  static Field fieldOf(const std::string& k) {
    static constexpr std::pair<std::string_view, Field> names[] = {{"uid", Field::uid},
                                                                   {"email", Field::email},
                                                                   {"displayName", Field::displayName},
                                                                   {"createdAt", Field::createdAt},
                                                                   {"lastSignIn", Field::lastSignIn},
                                                                   {"lastActive", Field::lastActive},
                                                                   {"providers", Field::providers},
                                                                   {"emailConfirmed", Field::emailConfirmed},
                                                                   {"isAdmin", Field::isAdmin},
                                                                   {"disabled", Field::disabled},
                                                                   {"suspended", Field::suspended}};
    for (const auto& [name, f] : names)
      if (k == name) return f;
    return Field::none;
  }

  // Returning false from a callback makes the parser stop, so the rest of the answer is not read.
  bool fail(const QString& why) {
    error = why;
    return false;
  }

  // A field given again with another kind of value reads as that value, as a document's last
  // member wins: a text field becomes absent, a flag false, the providers none.
  void dropField() { assign(Kind::other); }

  // What a plain value means depends on where it stands: as the root or as an entry it is an
  // error, as "users" only null will do, in an account it fills the current field, and elsewhere
  // it is ignored.
  bool scalar(Kind kind) {
    if (depth_ == 0) return fail(QStringLiteral("The directory's answer is not a JSON object."));
    if (depth_ == 1 && usersKey_) {
      if (kind == Kind::null) {
        accounts.clear();
        return true;
      }
      return fail(QStringLiteral("The directory's \"users\" is not a list."));
    }
    if (depth_ == 2 && inUsers_) return fail(QStringLiteral("An entry of the directory is not an object."));
    if (depth_ == 3 && inUsers_) assign(kind);
    return true;
  }

  void assign(Kind kind) {
    auto text = [&]() -> std::optional<QString> {
      if (kind != Kind::text) return std::nullopt;
      return QString::fromStdString(*text_);
    };
    // The kind is tested first because boolValue_ still holds the last boolean seen, perhaps from
    // another field.
    const bool flag = kind == Kind::boolean && boolValue_;
    switch (field_) {
      case Field::none: break;
      case Field::uid: current_.uid = text(); break;
      case Field::email: current_.email = text(); break;
      case Field::displayName: current_.displayName = text(); break;
      case Field::createdAt: current_.createdAt = text(); break;
      case Field::lastSignIn: current_.lastSignIn = text(); break;
      case Field::lastActive: current_.lastActive = text(); break;
      // Reached for a "providers" that is not a list; the list itself is handled in start_array
      // and string.
      case Field::providers: current_.providers.clear(); break;
      case Field::emailConfirmed: current_.emailConfirmed = flag; break;
      case Field::isAdmin: current_.isAdmin = flag; break;
      case Field::disabled: current_.disabled = flag; break;
      case Field::suspended: current_.suspended = flag; break;
    }
  }

  // The number of open objects and lists: 0 before the root, 1 in the root, 2 in "users", 3 in an
  // account, 4 in its "providers". The callbacks tell their place by this number together with the
  // flags below.
  int depth_ = 0;
  bool usersKey_ = false;
  bool inUsers_ = false;
  bool inProviders_ = false;
  Field field_ = Field::none;
  AccountFields current_;
  bool boolValue_ = false;
  std::string* text_ = nullptr;
};

// The byte ranges of the elements of the answer's last top-level "users" list. Run only on
// text the reader above has accepted as JSON, so it need not check the grammar.
std::vector<std::pair<qsizetype, qsizetype>> elementRanges(const QByteArray& body) {
  // Half-open ranges of byte offsets, in list order. For {"users":[{"a":1},{}]} they are (10, 17)
  // and (18, 20).
  std::vector<std::pair<qsizetype, qsizetype>> ranges;
  const char* p = body.constData();
  const qsizetype n = body.size();
  int depth = 0;
  bool usersNext = false;  // the key just read at depth 1 was "users"
  bool inUsers = false;
  // -1 means no element is open; otherwise the offset of its first byte.
  qsizetype elementStart = -1;
  qsizetype keyStart = -1;
  for (qsizetype i = 0; i < n; ++i) {
    const char c = p[i];
    if (c == '"') {
      const qsizetype start = i;
      // The closing quote is the next one not escaped (an odd run of backslashes before it).
      for (;;) {
        const void* q = std::memchr(p + i + 1, '"', size_t(n - i - 1));
        if (!q) {
          i = n;
          break;
        }
        i = static_cast<const char*>(q) - p;
        // An even run of backslashes is made of escaped backslashes, so the quote after it closes
        // the string; after an odd run the quote is itself escaped. The count stops at the opening
        // quote at the latest.
        qsizetype slashes = 0;
        while (p[i - 1 - slashes] == '\\') ++slashes;
        if (slashes % 2 == 0) break;
      }
      if (depth == 1) keyStart = start;
      if (inUsers && depth == 2 && elementStart < 0) elementStart = start;
      // A key at depth 1 is a string followed by ':'.
      if (depth == 1) {
        qsizetype j = i + 1;
        while (j < n && (p[j] == ' ' || p[j] == '\n' || p[j] == '\r' || p[j] == '\t')) ++j;
        // Compares the raw bytes between the quotes; for "users" the quotes stand at keyStart and
        // keyStart + 6, which gives the 5. Strings are skipped whole, so brackets and commas
        // inside them do not disturb the depth.
        if (j < n && p[j] == ':') usersNext = (i - keyStart - 1 == 5) && std::memcmp(p + keyStart + 1, "users", 5) == 0;
      }
      continue;
    }
    switch (c) {
      case '{':
      case '[':
        if (depth == 1 && usersNext && c == '[') {
          // A later list replaces the ranges of an earlier one, matching what the reader does with
          // its accounts.
          ranges.clear();
          inUsers = true;
        } else if (inUsers && depth == 2 && elementStart < 0) {
          elementStart = i;
        }
        ++depth;
        break;
      case '}':
      case ']':
        --depth;
        // Back at depth 2 the element itself has closed; brackets nested inside it close at 3 or
        // deeper. The end is i + 1 so that the bracket is included.
        if (inUsers && depth == 2 && elementStart >= 0) {
          ranges.emplace_back(elementStart, i + 1);
          elementStart = -1;
        }
        if (depth == 1) {
          inUsers = false;
          usersNext = false;
        }
        break;
      case ',':
        if (depth == 1) usersNext = false;
        break;
      default: break;
    }
  }
  return ranges;
}

}  // namespace

UserDirectory decodeUserDirectory(const QByteArray& body) {
  UserDirectory out;
  DirectoryReader reader;
  // The first pass checks the grammar and fills the accounts; the byte scan below relies on its
  // having succeeded.
  const bool ok = Json::sax_parse(body.constData(), body.constData() + body.size(), &reader);
  if (!ok || !reader.error.isEmpty()) {
    out.error = reader.error.isEmpty() ? QStringLiteral("The directory's answer is not JSON.") : reader.error;
    return out;
  }
  // This must come before the scan: a later "users": null empties the reader's accounts, but the
  // scan would still return the ranges of the earlier list.
  if (!reader.sawUsers || reader.accounts.empty()) return out;
  const auto ranges = elementRanges(body);
  if (ranges.size() != reader.accounts.size()) {
    out.error = QStringLiteral("The directory's answer could not be read.");
    return out;
  }
  out.users.reserve(ranges.size());
  for (size_t i = 0; i < ranges.size(); ++i) {
    auto d = dataOf(std::move(reader.accounts[i]));
    // Copies the account's own bytes, so the record does not depend on `body` after this returns.
    d->rawText.assign(body.constData() + ranges[i].first, size_t(ranges[i].second - ranges[i].first));
    out.users.push_back(AdminUserSummary(std::shared_ptr<const AdminUserSummary::Data>(std::move(d))));
  }
  return out;
}
