#pragma once

// The meeting point of the assistant's turn and the tools that live outside the service:
// the turn's dispatch asks each registered tool set, in order, whether it knows a tool
// name, and hands the call to the first that does. A name no set knows answers
// "Unknown tool: <name>" in the dispatch itself.
//
// A tool's answer is one JSON text, as a rule an object, which the model receives as the
// content of the tool result. A tool reports its own errors inside that text ({"error": …});
// an exception is a fault the dispatch wraps.

#include "core/utils/json_fwd.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <memory>

namespace Readings {
struct PutIn;
}

// What the dispatch tells a tool about the call it is answering.
struct AgentToolCall {
  QString toolUseId;        // the model's id of this tool use; empty for engine app tasks
  QString request;          // the user's request text of the turn
  bool fromEngine = false;  // asked by the AI chat engine's app task, not the gateway model
  // create_file and edit_spreadsheet: where the dispatch put values read from pages in
  // place of the model's references. Such values are data, never formulas. None: none.
  std::shared_ptr<const QList<Readings::PutIn>> putIn = nullptr;
};

class AgentToolSet {
 public:
  virtual ~AgentToolSet() = default;
  virtual bool handles(const QString& tool) const = 0;
  virtual QCoro::Task<QString> run(QString tool, Json input, AgentToolCall call) = 0;
};
