#pragma once

// The converter's assistant tool, "convert_units": the conversion worked out in the chat,
// and, unless the call is chat only, shown filled in on the Unit Converter.

#include "agent/tool_set.h"
#include "core/utils/json.h"

#include <QString>
#include <optional>

class ConversionsTools : public AgentToolSet {
 public:
  // The call as the model makes it, read once.
  struct Request {
    std::optional<double> value;  // a finite number, or a number as plain text
    QString from, to;
    bool onScreen = true;
    Json raw;  // what the screen's fill reads
    static Request of(const Json& input);
  };

  bool handles(const QString& tool) const override;
  QCoro::Task<QString> run(QString tool, Json input, AgentToolCall call) override;
  static QCoro::Task<Json> convert(Request request);
};
