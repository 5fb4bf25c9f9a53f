#include "features/datasheets/models/tubular_data.h"

#include "agent/bridge/tubular_lookup.h"
#include "core/utils/decimal_value.h"
#include "core/utils/json.h"
#include "core/utils/number_parser.h"
#include "core/utils/number_text.h"
#include "features/datasheets/controllers/datasheet_query.h"

#include <cmath>
#include <limits>

namespace tubular {

std::optional<double> literal(const QString& text) { return decimalLiteral(text); }

std::optional<double> sizeNumber(const QString& size) {
  QString bare = size;
  bare.remove(QLatin1Char('"'));
  const auto v = NumberParser::parse(bare);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

}  // namespace tubular

namespace {

// The text form of a stored value, as a text field would read it back: texts as they
// are, numbers in their shortest form (an integer without a point, a real with one).
QString tubularTextForm(const Json& v) {
  if (v.is_string()) return json::toQ(v.get<std::string>());
  if (v.is_boolean()) return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  if (v.is_number_integer()) {
    if (v.is_number_unsigned()) return QString::number(v.get<unsigned long long>());
    return QString::number(v.get<long long>());
  }
  if (v.is_number_float()) return numtext::shortest(v.get<double>());
  return json::toQ(v.dump());
}

QString requiredString(const Json& map, const char* key) {
  const Json* v = json::find(map, key);
  if (!v || v->is_null()) throw TubularFormatError(QString::fromLatin1(key));
  const QString t = tubularTextForm(*v).trimmed();
  if (t.isEmpty()) throw TubularFormatError(QString::fromLatin1(key));
  return t;
}

std::optional<QString> optionalString(const Json* v) {
  if (!v || v->is_null()) return std::nullopt;
  const QString t = tubularTextForm(*v).trimmed();
  if (t.isEmpty()) return std::nullopt;
  return t;
}

std::optional<double> optionalDouble(const Json* v) {
  if (!v || v->is_null()) return std::nullopt;
  if (v->is_number()) {
    const double d = v->get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
  }
  if (v->is_string()) return tubular::literal(json::toQ(v->get<std::string>()));
  return std::nullopt;
}

std::optional<long long> optionalInt(const Json* v) {
  if (!v || v->is_null()) return std::nullopt;
  if (v->is_number_integer()) {
    if (v->is_number_unsigned()) {
      const auto u = v->get<unsigned long long>();
      if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) return std::nullopt;
      return static_cast<long long>(u);
    }
    return v->get<long long>();
  }
  if (v->is_number_float()) {
    const double d = std::trunc(v->get<double>());
    // A value outside the range of a 64-bit integer has no integer reading.
    if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18) return std::nullopt;
    return static_cast<long long>(d);
  }
  if (v->is_string()) {
    const QString t = json::toQ(v->get<std::string>()).trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) ++i;
    if (i == t.size()) return std::nullopt;
    for (qsizetype k = i; k < t.size(); ++k)
      if (t[k] < u'0' || t[k] > u'9') return std::nullopt;
    bool ok = false;
    const long long n = t.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return n;
  }
  return std::nullopt;
}

bool optionalBool(const Json* v) {
  if (!v || v->is_null()) return false;
  if (v->is_boolean()) return v->get<bool>();
  return tubularTextForm(*v).toLower() == QLatin1String("true");
}

Json text(const std::optional<QString>& s) { return s ? json::str(*s) : Json(nullptr); }
Json number(const std::optional<double>& d) { return d ? Json(*d) : Json(nullptr); }

}  // namespace

const QStringList& TubularData::keys() {
  // clang-format off
  static const QStringList k{
      "id",           "type",         "size",          "nominalWeight",     "adjustedWeight",     "grade",
      "thread",       "toolJointOD",  "toolJointID",   "pipeID",            "drift",              "fluidCapacity",
      "fluidDisplacement", "tensile", "torsional",     "remarks",           "collapsePressure",   "burstPressure",
      "wallThickness", "muTorque",    "connOD",        "connName",          "supplier",           "connLength",
      "jointLength",  "connID",       "driftLength",   "threadsPerInch",    "makeupLoss",         "pipeYieldStrength",
      "jointYieldStrength", "minMut", "optiMut",       "maxMut",            "colorBand1",         "colorBand2",
      "colorBand3",   "workingPressure", "studQty",    "studDiameter",      "studLength",         "gasketType",
      "gasketNumber", "isCustom"};
  // clang-format on
  return k;
}

const QStringList& TubularData::typeWords() {
  static const QStringList t{"Drill Pipe", "HWDP", "Drill Collar", "Casing/Tubing", "Flange", "Others"};
  return t;
}

Json TubularData::toJson() const {
  Json j = Json::object();
  j["id"] = json::str(id);
  j["type"] = json::str(type);
  j["size"] = json::str(size);
  j["nominalWeight"] = number(nominalWeight);
  j["adjustedWeight"] = number(adjustedWeight);
  j["grade"] = text(grade);
  j["thread"] = text(thread);
  j["toolJointOD"] = number(toolJointOD);
  j["toolJointID"] = number(toolJointID);
  j["pipeID"] = number(pipeID);
  j["drift"] = number(drift);
  j["fluidCapacity"] = number(fluidCapacity);
  j["fluidDisplacement"] = number(fluidDisplacement);
  j["tensile"] = number(tensile);
  j["torsional"] = number(torsional);
  j["remarks"] = text(remarks);
  j["collapsePressure"] = number(collapsePressure);
  j["burstPressure"] = number(burstPressure);
  j["wallThickness"] = number(wallThickness);
  j["muTorque"] = number(muTorque);
  j["connOD"] = number(connOD);
  j["connName"] = text(connName);
  j["supplier"] = text(supplier);
  j["connLength"] = number(connLength);
  j["jointLength"] = text(jointLength);
  j["connID"] = number(connID);
  j["driftLength"] = number(driftLength);
  j["threadsPerInch"] = text(threadsPerInch);
  j["makeupLoss"] = number(makeupLoss);
  j["pipeYieldStrength"] = number(pipeYieldStrength);
  j["jointYieldStrength"] = number(jointYieldStrength);
  j["minMut"] = number(minMut);
  j["optiMut"] = number(optiMut);
  j["maxMut"] = number(maxMut);
  j["colorBand1"] = text(colorBand1);
  j["colorBand2"] = text(colorBand2);
  j["colorBand3"] = text(colorBand3);
  j["workingPressure"] = number(workingPressure);
  j["studQty"] = studQty ? Json(*studQty) : Json(nullptr);
  j["studDiameter"] = text(studDiameter);
  j["studLength"] = text(studLength);
  j["gasketType"] = text(gasketType);
  j["gasketNumber"] = text(gasketNumber);
  j["isCustom"] = isCustom;
  return j;
}

TubularData TubularData::fromJson(const Json& m) {
  auto f = [&m](const char* key) { return json::find(m, key); };
  TubularData r;
  r.id = requiredString(m, "id");
  r.type = requiredString(m, "type");
  r.size = requiredString(m, "size");
  r.nominalWeight = optionalDouble(f("nominalWeight"));
  r.adjustedWeight = optionalDouble(f("adjustedWeight"));
  r.grade = optionalString(f("grade"));
  r.thread = optionalString(f("thread"));
  r.toolJointOD = optionalDouble(f("toolJointOD"));
  r.toolJointID = optionalDouble(f("toolJointID"));
  r.pipeID = optionalDouble(f("pipeID"));
  r.drift = optionalDouble(f("drift"));
  r.fluidCapacity = optionalDouble(f("fluidCapacity"));
  r.fluidDisplacement = optionalDouble(f("fluidDisplacement"));
  r.tensile = optionalDouble(f("tensile"));
  r.torsional = optionalDouble(f("torsional"));
  r.collapsePressure = optionalDouble(f("collapsePressure"));
  r.burstPressure = optionalDouble(f("burstPressure"));
  r.wallThickness = optionalDouble(f("wallThickness"));
  r.muTorque = optionalDouble(f("muTorque"));
  r.connOD = optionalDouble(f("connOD"));
  r.connName = optionalString(f("connName"));
  r.remarks = optionalString(f("remarks"));
  r.supplier = optionalString(f("supplier"));
  r.connLength = optionalDouble(f("connLength"));
  r.jointLength = optionalString(f("jointLength"));
  r.connID = optionalDouble(f("connID"));
  r.driftLength = optionalDouble(f("driftLength"));
  r.threadsPerInch = optionalString(f("threadsPerInch"));
  r.makeupLoss = optionalDouble(f("makeupLoss"));
  r.pipeYieldStrength = optionalDouble(f("pipeYieldStrength"));
  r.jointYieldStrength = optionalDouble(f("jointYieldStrength"));
  r.minMut = optionalDouble(f("minMut"));
  r.optiMut = optionalDouble(f("optiMut"));
  r.maxMut = optionalDouble(f("maxMut"));
  r.colorBand1 = optionalString(f("colorBand1"));
  r.colorBand2 = optionalString(f("colorBand2"));
  r.colorBand3 = optionalString(f("colorBand3"));
  r.workingPressure = optionalDouble(f("workingPressure"));
  r.studQty = optionalInt(f("studQty"));
  r.studDiameter = optionalString(f("studDiameter"));
  r.studLength = optionalString(f("studLength"));
  r.gasketType = optionalString(f("gasketType"));
  r.gasketNumber = optionalString(f("gasketNumber"));
  r.isCustom = optionalBool(f("isCustom"));
  return r;
}

const TubularSearchKeys& TubularData::searchKeys() const {
  if (!keysCache_) const_cast<TubularData*>(this)->keysCache_ = std::make_shared<KeysCache>();
  if (keysCache_->keys) return *keysCache_->keys;
  QStringList parts{type, size};
  for (const auto* t : {&grade, &thread, &connName, &gasketType, &gasketNumber})
    if (*t) parts << **t;
  if (studQty) parts << QString::number(*studQty);
  if (studDiameter) parts << *studDiameter;
  if (studLength) parts << *studLength;
  if (workingPressure) {
    const double wp = *workingPressure;
    const double rounded = std::round(wp);  // halves away from zero
    parts << QString::number(rounded, 'f', 0);
    if (std::fmod(wp, 1000.0) == 0) parts << QString::number(std::round(wp / 1000.0), 'f', 0) + QLatin1Char('k');
    parts << QStringLiteral("psi");
  }
  QString joined = DatasheetQuery::normalize(parts.join(QLatin1Char(' ')));
  joined.replace(QLatin1Char('-'), QLatin1Char(' '));
  TubularSearchKeys k;
  k.words = joined.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  k.compact = joined;
  k.compact.remove(QLatin1Char(' '));
  k.od = TubularLookup::inches(size);
  k.sizeNumber = tubular::sizeNumber(size).value_or(0);
  keysCache_->keys = std::move(k);
  return *keysCache_->keys;
}
