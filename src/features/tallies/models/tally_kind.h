#pragma once

// The small enumerations of the tally vocabulary, stored everywhere by member name:
// tally kinds, row statuses and the lists they fall into, thread ends, row-colour rules
// and the display unit choices.

#include "core/utils/json_fwd.h"

#include <QString>
#include <array>
#include <optional>

enum class TallyKind { bha, drillPipe, casing, string };
inline constexpr std::array<TallyKind, 4> kTallyKinds = {TallyKind::bha, TallyKind::drillPipe, TallyKind::casing,
                                                         TallyKind::string};

enum class ItemStatus { inString, spare, rejected, laidDown };
inline constexpr std::array<ItemStatus, 4> kItemStatuses = {ItemStatus::inString, ItemStatus::spare,
                                                            ItemStatus::rejected, ItemStatus::laidDown};

enum class TallyList { tally, spares, laidDown };

enum class ThreadEnd { pin, box };

enum class RowRule { alternateStands, stands, spares, rejected, accessories, stripes };
inline constexpr std::array<RowRule, 6> kRowRules = {RowRule::alternateStands, RowRule::stands,      RowRule::spares,
                                                     RowRule::rejected,        RowRule::accessories, RowRule::stripes};

enum class LengthUnit { ft, m };
enum class SizeUnit { inch, mm };
enum class PipeWeightUnit { lbPerFt, kgPerM };
enum class MudUnit { ppg, pcf, sg, kgPerM3 };

QString nameOf(TallyKind v);
QString nameOf(ItemStatus v);
QString nameOf(TallyList v);
QString nameOf(ThreadEnd v);
QString nameOf(RowRule v);
QString nameOf(LengthUnit v);
QString nameOf(SizeUnit v);
QString nameOf(PipeWeightUnit v);
QString nameOf(MudUnit v);

// Whole, case-sensitive member names.
TallyKind tallyKindByName(const QString& name, TallyKind fallback);
std::optional<TallyKind> tallyKindNamed(const QString& name);
ItemStatus itemStatusByName(const QString& name);  // inString when unrecognised
std::optional<RowRule> rowRuleByName(const QString& name);
std::optional<LengthUnit> lengthUnitByName(const QString& name);
std::optional<SizeUnit> sizeUnitByName(const QString& name);
std::optional<PipeWeightUnit> pipeWeightUnitByName(const QString& name);
std::optional<MudUnit> mudUnitByName(const QString& name);

// The assistant's word for a tally kind: the value's text form, lower-cased (not
// trimmed), compared whole.
std::optional<TallyKind> tallyKindFromAgentName(const Json& value);

// Where the saved documents of a kind are filed: the sheet kind's name ("bha",
// "pipeTally", "casingTally", "stringBuild"), its folder label ("Tallies/BHA"), the store
// folder ("Kestrove/Tallies/BHA"), the store category ("tally") and the stem of a
// default name ("Drill pipe tally").
QString sheetKindNameOf(TallyKind kind);
QString folderLabelOf(TallyKind kind);
QString storeFolderOf(TallyKind kind);
inline QString storeCategoryOf(TallyKind) { return QStringLiteral("tally"); }
QString nameStemOf(TallyKind kind);

// The list a row of this status belongs to.
TallyList listOf(ItemStatus status);

inline size_t qHash(RowRule r, size_t seed = 0) noexcept { return static_cast<size_t>(r) ^ seed; }
inline size_t qHash(TallyKind k, size_t seed = 0) noexcept { return static_cast<size_t>(k) ^ seed; }
