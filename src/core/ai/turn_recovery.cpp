#include "core/ai/turn_recovery.h"

#include "core/ai/ai_errors.h"
#include "core/cloud/cloud_start.h"
#include "core/config/app_http.h"
#include "core/platform/cloud_session.h"
#include "core/utils/json.h"

#include <QRegularExpression>

namespace {

// Keys sorted at every level, so the same input always gives the same text.
Json canonical(const Json& v) {
  if (v.is_object()) {
    std::map<std::string, Json> sorted;
    for (auto it = v.begin(); it != v.end(); ++it) sorted.emplace(it.key(), canonical(*it));
    Json out = Json::object();
    for (auto& [k, x] : sorted) out[k] = std::move(x);
    return out;
  }
  if (v.is_array()) {
    Json out = Json::array();
    for (const Json& x : v) out.push_back(canonical(x));
    return out;
  }
  return v;
}

}  // namespace

RecoveryStep TurnRecovery::after(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const AppCheckFailure& e) {
    return e.code() == QLatin1String("app-check-timeout") ? RecoveryStep::tryAgain : RecoveryStep::tellUser;
  } catch (const ModelRefusedException&) {
    ++refusals_;
    return refusals_ < 3 ? RecoveryStep::tryAgain : RecoveryStep::tellUser;
  } catch (const AssistantGatewayException& e) {
    return e.status() == 401 || e.status() == 413 ? RecoveryStep::tellUser : RecoveryStep::tryAgain;
  } catch (...) {
    return RecoveryStep::tryAgain;
  }
}

bool TurnRecovery::mayPassByItself(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const AppHttpError& e) {
    return e.kind() == AppHttpError::Kind::timeout || e.kind() == AppHttpError::Kind::network;
  } catch (const AiTimeoutError&) {
    return true;
  } catch (const CloudAuthError& e) {
    return e.code() == QLatin1String("network-request-failed");
  } catch (const AssistantGatewayException& e) {
    return e.status() >= 500 || e.status() == 408 || e.status() == 429;
  } catch (...) {
    return false;
  }
}

bool TurnRecovery::noModelHere(const std::exception_ptr& error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const AssistantGatewayException& e) {
    return e.status() == 404 && CloudStart::backend().kind != CloudBackend::Kind::project;
  } catch (...) {
    return false;
  }
}

QString TurnRecovery::signature(const QString& tool, const Json& input) {
  return tool + u'|' + QString::fromStdString(canonical(input).dump());
}

std::optional<Json> TurnRecovery::answered(const QString& signature) const {
  const auto it = done_.find(signature);
  if (it == done_.end()) return std::nullopt;
  return it->second;
}

void TurnRecovery::remember(const QString& signature, Json result) { done_[signature] = std::move(result); }

bool looksLikeRefusal(const QString& answer) {
  QString text = answer.trimmed();
  text.replace(QChar(0x2019), u'\'');
  if (text.isEmpty() || text.size() > 400) return false;
  static const QRegularExpression english(
      QStringLiteral("^(?:(?:i'm |i am )?sorry,?\\s*(?:but\\s+)?)?(?:i\\s+can't|i\\s+cannot|i\\s+can\\s+not|i\\s+won't|"
                     "i'm\\s+(?:not\\s+able|unable)\\s+to|i\\s+am\\s+(?:not\\s+able|unable)\\s+to)\\s+"
                     "(?:(?:help|assist)(?:\\s+you)?\\s+with\\s+(?:that|this)\\b|comply\\b|fulfil)"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
  static const QRegularExpression arabic(
      QString::fromUtf8("^(?:عذرًا|عذرا|آسف)?[،,\\s]*(?:لا أستطيع|لا يمكنني|لن أتمكن "
                        "من)\\s+(?:المساعدة|مساعدتك)\\s+(?:في|ب)\\s*(?:ذلك|هذا|هذه)"),
      QRegularExpression::UseUnicodePropertiesOption);
  return english.match(text).hasMatch() || arabic.match(text).hasMatch();
}

std::optional<QString> stillValidToken(const std::optional<QString>& token, const std::optional<QDateTime>& expiry,
                                       const QDateTime& now) {
  if (!token || token->isEmpty() || !expiry || !expiry->isValid()) return std::nullopt;
  if (now.msecsTo(*expiry) <= 60000) return std::nullopt;
  return token;
}
