#include "core/ai/assistant_answer_service.h"

#include "core/ai/ai_errors.h"
#include "core/ai/ai_session.h"
#include "core/ai/stream_json.h"
#include "core/config/app_http.h"
#include "core/config/firebase_endpoints.h"
#include "core/l10n/locale_controller.h"
#include "core/units/units_controller.h"
#include "core/utils/json.h"

#include <QStringDecoder>
#include <memory>

namespace {

const QString kSignIn = QStringLiteral("Sign in to use Kestrove AI.");
const QString kEndedEarly = QStringLiteral("The answer stream ended early");

[[noreturn]] void wrongType(const char* member) {
  throw AiFormatError(QStringLiteral("The answer's \"%1\" has the wrong type").arg(QLatin1String(member)));
}

// A text member, absent or null as none; any other type is a format error.
std::optional<QString> optionalText(const Json& o, const char* member) {
  const Json* v = json::find(o, member);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_string()) wrongType(member);
  return QString::fromStdString(v->get<std::string>());
}

// The text form of a value: texts as they are, other values as JSON, absent as empty.
QString textForm(const Json* v) {
  if (!v || v->is_null()) return {};
  if (v->is_string()) return QString::fromStdString(v->get<std::string>());
  return QString::fromStdString(v->dump());
}

QUrl functionUrl(const char* name) {
  const QUrl url = FirebaseEndpoints::function(QLatin1String(name));
  if (url.isEmpty())
    throw AppHttpError(AppHttpError::Kind::refused,
                       QStringLiteral("POST %1: the cloud functions are not configured").arg(QLatin1String(name)));
  return url;
}

// A signed-in POST of `body` to the cloud function `name`.
AppHttpRequest functionPost(const char* name, const QString& token, const Json& body) {
  AppHttpRequest request;
  request.method = "POST";
  request.url = functionUrl(name);
  request.headers = FirebaseEndpoints::authenticatedHeaders(token);
  request.body = QByteArray::fromStdString(body.dump());
  return request;
}

AssistantGatewayException refusal(int status, const QByteArray& body) {
  return AssistantGatewayException(status, FirebaseEndpoints::gatewayErrorMessage(
                                               status, FirebaseEndpoints::errorMessageFrom(QString::fromUtf8(body))));
}

}  // namespace

QString answerConfidenceText(AnswerConfidence c) {
  switch (c) {
    case AnswerConfidence::sourced: return QStringLiteral("AnswerConfidence.sourced");
    case AnswerConfidence::established: return QStringLiteral("AnswerConfidence.established");
    case AnswerConfidence::includesEstimates: return QStringLiteral("AnswerConfidence.includesEstimates");
  }
  return {};
}

bool NdjsonLines::feed(QByteArrayView piece, const std::function<bool(QByteArrayView line)>& onLine) {
  if (stopped_) return false;
  stream_json::reserveWithin(buffer_, buffer_.size() + piece.size(), start_ + kMaxLine + piece.size());
  buffer_.append(piece.data(), piece.size());
  // Only the new bytes are searched: each byte is looked at once, whatever the pieces.
  while (true) {
    const qsizetype nl = buffer_.indexOf('\n', scan_);
    if (nl < 0) break;
    qsizetype end = nl;
    if (end > start_ && buffer_[end - 1] == '\r') --end;
    if (end - start_ > kMaxLine) {
      overflowed_ = stopped_ = true;
      return false;
    }
    const QByteArrayView line(buffer_.constData() + start_, end - start_);
    start_ = scan_ = nl + 1;
    if (!onLine(line)) {
      stopped_ = true;
      return false;
    }
  }
  scan_ = buffer_.size();
  if (pending() > kMaxLine) {
    overflowed_ = stopped_ = true;
    buffer_.clear();
    start_ = scan_ = 0;
    return false;
  }
  // Drop what was handed out once it is the larger part, so the buffer stays near one line.
  if (start_ > 0 && start_ >= buffer_.size() / 2) {
    buffer_.remove(0, start_);
    scan_ -= start_;
    start_ = 0;
  }
  return true;
}

bool NdjsonLines::finish(const std::function<bool(QByteArrayView line)>& onLine) {
  if (stopped_) return false;
  stopped_ = true;
  if (pending() == 0) return true;
  qsizetype end = buffer_.size();
  if (end > start_ && buffer_[end - 1] == '\r') --end;
  return onLine(QByteArrayView(buffer_.constData() + start_, end - start_));
}

AssistantAnswerService& AssistantAnswerService::instance() {
  static AssistantAnswerService* s = new AssistantAnswerService;
  return *s;
}

AssistantAnswer AssistantAnswerService::parse(const Json& answer) {
  if (!answer.is_object()) throw AiFormatError(QStringLiteral("The answer is not an object"));
  if (const Json* route = json::find(answer, "route");
      route && route->is_string() && route->get<std::string>() == "app")
    return AppTaskAnswer{};
  KnowledgeAnswer k;
  k.answer = optionalText(answer, "answer").value_or(QString()).trimmed();
  if (k.answer.isEmpty()) throw AiFormatError(QStringLiteral("Empty answer"));
  if (const Json* sources = json::find(answer, "sources"); sources && !sources->is_null()) {
    if (!sources->is_array()) wrongType("sources");
    for (const Json& item : *sources) {
      if (!item.is_object()) continue;
      AnswerSource s{textForm(json::find(item, "title")), textForm(json::find(item, "url"))};
      if (s.url.startsWith(QLatin1String("https://"))) k.sources << s;
    }
  }
  if (const Json* c = json::find(answer, "confidence"); c && c->is_string()) {
    const std::string v = c->get<std::string>();
    if (v == "sourced") k.confidence = AnswerConfidence::sourced;
    else if (v == "established") k.confidence = AnswerConfidence::established;
    else if (v == "includes_estimates" || v == "includesEstimates") k.confidence = AnswerConfidence::includesEstimates;
  }
  k.basis = optionalText(answer, "basis");
  if (const Json* m = json::find(answer, "fromMemory")) k.fromMemory = m->is_boolean() && m->get<bool>();
  k.memoryId = optionalText(answer, "memoryId");
  k.memoryKey = optionalText(answer, "memoryKey");
  k.mode = optionalText(answer, "mode");
  k.modeNote = optionalText(answer, "modeNote");
  return k;
}

std::optional<AnswerStreamEvent> AssistantAnswerService::parseStreamLine(QByteArrayView line) {
  const QByteArrayView trimmed = line.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  const auto doc = stream_json::objectKeepingOrder(trimmed, {"step"});
  if (!doc) return std::nullopt;
  if (const Json* step = json::find(*doc, "step"); step && step->is_string())
    return StepEvent{QString::fromStdString(step->get<std::string>())};
  if (const Json* result = json::find(*doc, "result"); result && result->is_object())
    return ResultEvent{parse(*result)};
  if (const Json* error = json::find(*doc, "error"); error && !error->is_null()) {
    ErrorEvent e;
    if (const Json* status = json::find(*doc, "status"); status && !status->is_null()) {
      const auto code = json::asWhole(*status);
      if (!code || *code < 100 || *code > 599)
        throw AiFormatError(QStringLiteral("The error line's \"status\" is not a status code"));
      e.status = int(*code);
    }
    e.error = textForm(error);
    return e;
  }
  return std::nullopt;
}

QCoro::Task<AssistantAnswer> AssistantAnswerService::ask(QString brainContext, QString conversation, QString mode,
                                                         std::function<void(const QString&)> onStep, QString question,
                                                         std::shared_ptr<HttpClient> given) {
  auto reading = ai_session::idToken();
  const std::optional<QString> token = co_await reading;
  if (!token) throw AiUsageError(kSignIn);

  Json body = Json::object();
  body["question"] = json::toStd(question);
  body["conversation"] = json::toStd(conversation);
  if (!brainContext.isEmpty()) body["brain"] = json::toStd(brainContext);
  body["lang"] = json::toStd(LocaleController::instance().current().code);
  if (const auto units = UnitsController::instance().requestText()) body["units"] = json::toStd(*units);
  body["stream"] = true;
  body["mode"] = json::toStd(mode);

  AppHttpRequest request = functionPost("assistantAnswer", *token, body);
  // The question's client: closing it at the limit, or when the question ends in any way,
  // leaves no connection behind.
  const std::shared_ptr<HttpClient> client = given ? std::move(given) : HttpClient::make();
  request.client = client;
  const auto limit = mode == QLatin1String("fast") ? kFastLimit : kSlowLimit;
  auto timedOut = std::make_shared<bool>(false);
  Timers& t = timers();
  const TimerId deadline = t.singleShot(limit, [client, timedOut] {
    *timedOut = true;
    client->close();
  });
  struct Closer {
    Timers& timers;
    TimerId id;
    std::shared_ptr<HttpClient> client;
    ~Closer() {
      timers.cancel(id);
      client->close();
    }
  } closer{t, deadline, client};

  const auto timeoutError = [&] {
    return AppHttpError(AppHttpError::Kind::timeout,
                        QStringLiteral("POST assistantAnswer: no answer within %1 s").arg(limit.count() / 1000));
  };
  try {
    auto opening = AppHttpStream::open(std::move(request), {}, t);
    std::unique_ptr<AppHttpStream> stream = co_await opening;
    if (stream->status() == 200 && stream->contentType().toLower().contains("ndjson")) {
      NdjsonLines lines;
      std::optional<AssistantAnswer> result;
      std::exception_ptr failure;
      const auto onLine = [&](QByteArrayView line) {
        try {
          if (!stream_json::validUtf8(line))
            throw AiFormatError(QStringLiteral("The answer stream is not valid UTF-8"));
          const auto event = parseStreamLine(line);
          if (!event) return true;
          if (const auto* step = std::get_if<StepEvent>(&*event)) {
            if (onStep) onStep(step->text);
            return true;
          }
          if (const auto* r = std::get_if<ResultEvent>(&*event)) {
            result = r->answer;
            return false;
          }
          const auto& e = std::get<ErrorEvent>(*event);
          throw AssistantGatewayException(e.status, FirebaseEndpoints::gatewayErrorMessage(e.status, e.error));
        } catch (...) {
          failure = std::current_exception();
          return false;
        }
      };
      while (!result && !failure) {
        auto next = stream->next();
        const QByteArray piece = co_await next;
        if (piece.isEmpty()) {
          lines.finish(onLine);
          break;
        }
        if (!lines.feed(piece, onLine) && lines.overflowed())
          throw AiFormatError(QStringLiteral("An answer line passed %1 MiB").arg(NdjsonLines::kMaxLine >> 20));
      }
      stream->close();  // the lines after the result are not read
      if (failure) std::rethrow_exception(failure);
      if (!result) throw AiFormatError(kEndedEarly);
      co_return *result;
    }
    auto whole = stream->readAll(kMaxWholeAnswer);
    const QByteArray all = co_await whole;
    if (stream->status() != 200) throw refusal(stream->status(), all);
    const auto doc = json::parse(std::string_view(all.constData(), size_t(all.size())));
    if (!doc || !doc->is_object()) throw AiFormatError(QStringLiteral("The answer is not a JSON object"));
    co_return parse(*doc);
  } catch (const AppHttpError&) {
    if (*timedOut) throw timeoutError();
    throw;
  }
}

QCoro::Task<void> AssistantAnswerService::rate(std::optional<QString> memoryId, std::optional<QString> memoryKey,
                                               int rating) {
  auto reading = ai_session::idToken();
  const std::optional<QString> token = co_await reading;
  if (!token) co_return;
  Json body = Json::object();
  body["rating"] = rating;
  if (memoryId) body["memoryId"] = json::toStd(*memoryId);
  if (memoryKey) body["memoryKey"] = json::toStd(*memoryKey);
  AppHttpRequest request = functionPost("rateAnswer", *token, body);
  request.timeout = std::chrono::seconds(20);
  auto call = AppHttp::send(std::move(request), timers());
  (void)co_await call;
}

QCoro::Task<void> AssistantAnswerService::endSession(QString conversation, int messageCount) {
  auto reading = ai_session::idToken();
  const std::optional<QString> token = co_await reading;
  if (!token) co_return;
  Json body = Json::object();
  body["conversation"] = json::toStd(conversation);
  body["messageCount"] = messageCount;
  AppHttpRequest request = functionPost("assistantSessionEnd", *token, body);
  request.timeout = std::chrono::seconds(60);
  auto call = AppHttp::send(std::move(request), timers());
  (void)co_await call;
}
