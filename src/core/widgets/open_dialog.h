#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

class QDialog;

// Opens a Qt dialog window-modal (QDialog::open) and completes with its result code once
// it has finished, or with QDialog::Rejected when it was destroyed without finishing (its
// window went away). `read` runs as the dialog finishes, while it still exists, to take
// what the user chose; the caller's coroutine resumes on the next turn of the event loop.
//
// Awaiting the dialog's own `finished` signal (qCoro) is not safe: that wait resumes
// through a queued call addressed to the dialog, and a dialog deleted on close
// (Qt::WA_DeleteOnClose) is gone before the call is delivered, so the wait never ends.
QCoro::Task<int> openDialog(QDialog* dialog, std::function<void(int result)> read = {});
