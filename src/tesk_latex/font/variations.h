#pragma once
// Variable-font support of the font reader: fvar axes and named instances, normalization
// through avar (segment maps and the version 2 delta mapping), item variation stores and
// delta-set index maps, and the GSUB feature variations.
#include "tesk_latex/font/reader.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tesk::latex {

// Axis tag to a value, in axis order where the order matters.
using AxisValues = std::vector<std::pair<QString, double>>;

struct FontAxis {
    QString axisTag;
    double minValue = 0, defaultValue = 0, maxValue = 0;
    // "FontAxis(wght, 100.0…400.0…900.0)"
    QString toString() const;
};

struct NamedInstance {
    std::optional<QString> name;
    AxisValues userCoordinates;
    // "NamedInstance(Bold, {wght: 700.0})"
    QString toString() const;
};

// The deltas of a variable font at one location.
class ItemVariationStore {
public:
    ItemVariationStore(FontReader reader, FontOffset offset, std::vector<double> coordinates)
        : reader_(reader), offset_(offset), coordinates_(std::move(coordinates))
    { }

    FontOffset offset() const { return offset_; }
    const std::vector<double> &coordinates() const { return coordinates_; }
    // The summed, scaled delta of the item (outer << 16 | inner); 0 for 0xFFFFFFFF, for
    // indexes outside the store and without coordinates. Not rounded.
    double delta(std::uint32_t index) const;
    // The scalar of each region the item variation data lists, in its order.
    const std::vector<double> &regionScalars(int dataIndex) const;
    // The data's region index count; 0 outside the store.
    int regionCount(int dataIndex) const;

private:
    FontOffset regions() const;
    int dataCount() const;
    double regionScalar(int region) const;
    double cachedScalar(int region) const;

    FontReader reader_;
    FontOffset offset_;
    std::vector<double> coordinates_;
    mutable std::optional<FontOffset> regions_;
    mutable std::optional<int> dataCount_;
    mutable std::unordered_map<int, double> scalarCache_;
    mutable std::unordered_map<int, std::vector<double>> dataScalarCache_;
};

// The packed index (outer << 16 | inner) of an item through a delta-set index map;
// 0xFFFFFFFF when the map is empty.
std::uint32_t deltaSetIndex(const FontReader &reader, FontOffset map, std::int64_t item);

// The factor of one axis of a variation region at coordinate v (values as fractions).
double regionAxisFactor(double v, double start, double peak, double end);

class FontVariationAxes {
public:
    using NameLookup = std::function<std::optional<QString>(int)>;
    // Reads fvar and avar at once.
    FontVariationAxes(FontReader reader, FontOffset fvar, std::optional<FontOffset> avar, const NameLookup &name);

    const std::vector<FontAxis> &axes() const { return axes_; }
    const std::vector<NamedInstance> &instances() const { return instances_; }
    // One normalized value (-1..1) per axis, in axis order.
    std::vector<double> normalize(const AxisValues &user) const;

    // Steps of normalize, in 1/16384 units.
    static int defaultNormalized(const FontAxis &axis, std::optional<double> user);
    int avarMapped(int axis, int n) const;

private:
    FontReader reader_;
    std::vector<FontAxis> axes_;
    std::vector<NamedInstance> instances_;
    std::vector<std::vector<std::pair<int, int>>> segmentMaps_;
    std::optional<FontOffset> axisIndexMapOffset_;
    std::optional<FontOffset> varStoreOffset_;
};

// Feature index to the offset of the feature table that replaces it, from the first
// feature variation record whose conditions hold; never fails (a broken table gives none).
std::map<int, FontOffset> featureVariationSubstitutions(const FontReader &reader, std::optional<FontOffset> gsub,
    const std::vector<double> &coordinates, const ItemVariationStore *gdefStore);

} // namespace tesk::latex
