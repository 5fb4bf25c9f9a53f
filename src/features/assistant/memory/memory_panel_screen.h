#pragma once

// "What Vessio remembers": the facts about the user, what was learned from their sessions,
// their own rules, the summaries of past sessions and the memories of their engine chats,
// each in a card of its own where every item can be edited or deleted, and everything
// deleted at once from the app bar. A guest sees the rules and the chats hint only.
// Object names: the screen "memory_panel", its cards "memory_panel_<facts|learned|rules|
// sessions|chats>", each item "<card>_item_<n>" with "edit_" and "_delete", a card's
// "<card>_empty", "<card>_failed" and "<card>_retry", "memory_panel_delete_all",
// "memory_panel_loading", "memory_panel_busy".

#include "core/widgets/list_scaffold.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class AiChatEngine;
class EngineChatMemory;
class FirestoreVessioMemory;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

struct MemoryPanelSources {
  std::unique_ptr<FirestoreVessioMemory> account;  // none for a guest
  std::unique_ptr<AiChatEngine> engine;            // the engine chats' memories; may be none
  std::function<bool()> signedIn;                  // asked at each load and each delete-all
};

class MemoryPanelScreen : public ListScaffold {
  Q_OBJECT
 public:
  explicit MemoryPanelScreen(MemoryPanelSources sources, QWidget* parent = nullptr);
  ~MemoryPanelScreen() override;

  // Pushes the screen ("/memory_panel") on the app's main navigator, and completes when
  // it is closed; the page waits for the cloud client before it builds the screen.
  static QCoro::Task<void> open(QWidget* context);
  // The screen of the signed-in user (or the guest) over the app's stores.
  static QWidget* makePage();

  bool isLoading() const { return loading_; }
  bool isBusy() const { return busy_; }
  // Completes when the load running now (if any) has finished.
  QCoro::Task<void> settled();
  QCoro::Task<void> reload();

  struct Item {
    QString label, text;
    std::function<QCoro::Task<void>(QString)> save;
    std::function<QCoro::Task<void>()> remove;
  };
  struct Section {
    QString key;
    QList<Item> items;
    bool failed = false;
  };

 protected:
  void changeEvent(QEvent* e) override;

 private:
  QCoro::Task<void> load();
  QCoro::Task<void> edit(int section, int index);
  QCoro::Task<void> remove(int section, int index);
  QCoro::Task<void> deleteAll();
  QCoro::Task<void> run(std::function<QCoro::Task<void>()> change, QString done);
  void rebuild();
  void addCard(QVBoxLayout* list, QWidget* page, int section, const QString& title, const QString& hint,
               bool showsEmpty);
  void addLoadFailed(QVBoxLayout* v, QWidget* card, const QString& name);
  void addItem(QVBoxLayout* v, QWidget* card, const QString& name, int section, int index);
  bool hasAny() const;

  MemoryPanelSources sources_;
  std::unique_ptr<EngineChatMemory> chats_;
  QList<Section> sections_;
  bool loading_ = true;
  bool busy_ = false;
  int loads_ = 0;
  int loadsRunning_ = 0;
  QPushButton* deleteAll_ = nullptr;
  QProgressBar* busyLine_ = nullptr;
};
