#pragma once

// The pump library's assistant tool, "calculate_mud_pump": a pump's output, the strokes to
// displace a volume, or the circulating time (the Formulas screen's pumping time). Unless
// the call is chat only, the pump worked out is shown as a new, unsaved pump.

#include "agent/tool_set.h"
#include "core/utils/json.h"

#include <QString>
#include <functional>
#include <optional>

class MudPumpController;

class MudPumpsTools : public AgentToolSet {
 public:
  // The call as the model makes it, read once: numbers as numbers (a number as plain text
  // counts), each none when missing or not a finite number.
  struct Request {
    enum class Kind { pumpOutput, strokesToDisplace, circulatingTime, unknown };
    Kind kind = Kind::pumpOutput;
    QString kindText;  // as the model spelled it, for the error about an unknown one
    bool duplex = false;
    std::optional<double> liner, stroke, rod, efficiency, spm;
    std::optional<double> volume, output;
    Json rawVolume, rawOutput, rawSpm;  // handed on as given to the formula
    bool onScreen = true;
    static Request of(const Json& input);
  };

  explicit MudPumpsTools(std::function<MudPumpController*()> pumps = nullptr) : pumps_(std::move(pumps)) {}
  bool handles(const QString& tool) const override;
  QCoro::Task<QString> run(QString tool, Json input, AgentToolCall call) override;
  QCoro::Task<Json> calculate(Request request);

 private:
  std::function<MudPumpController*()> pumps_;
};
