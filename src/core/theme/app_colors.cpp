#include "core/theme/app_colors.h"

#include <array>
#include <cmath>

namespace {

using Swatch = std::array<quint32, 10>;  // shades 50, 100, 200, ..., 900

const Swatch& swatchOf(AppAccent a) {
  static const Swatch blue = {0xE3F2FD, 0xBBDEFB, 0x90CAF9, 0x64B5F6, 0x42A5F5,
                              0x2196F3, 0x1E88E5, 0x1976D2, 0x1565C0, 0x0D47A1};
  static const Swatch teal = {0xE0F2F1, 0xB2DFDB, 0x80CBC4, 0x4DB6AC, 0x26A69A,
                              0x009688, 0x00897B, 0x00796B, 0x00695C, 0x004D40};
  static const Swatch purple = {0xF3E5F5, 0xE1BEE7, 0xCE93D8, 0xBA68C8, 0xAB47BC,
                                0x9C27B0, 0x8E24AA, 0x7B1FA2, 0x6A1B9A, 0x4A148C};
  static const Swatch deepPurple = {0xEDE7F6, 0xD1C4E9, 0xB39DDB, 0x9575CD, 0x7E57C2,
                                    0x673AB7, 0x5E35B1, 0x512DA8, 0x4527A0, 0x311B92};
  static const Swatch indigo = {0xE8EAF6, 0xC5CAE9, 0x9FA8DA, 0x7986CB, 0x5C6BC0,
                                0x3F51B5, 0x3949AB, 0x303F9F, 0x283593, 0x1A237E};
  static const Swatch brown = {0xEFEBE9, 0xD7CCC8, 0xBCAAA4, 0xA1887F, 0x8D6E63,
                               0x795548, 0x6D4C41, 0x5D4037, 0x4E342E, 0x3E2723};
  static const Swatch orange = {0xFFF3E0, 0xFFE0B2, 0xFFCC80, 0xFFB74D, 0xFFA726,
                                0xFF9800, 0xFB8C00, 0xF57C00, 0xEF6C00, 0xE65100};
  static const Swatch amber = {0xFFF8E1, 0xFFECB3, 0xFFE082, 0xFFD54F, 0xFFCA28,
                               0xFFC107, 0xFFB300, 0xFFA000, 0xFF8F00, 0xFF6F00};
  static const Swatch green = {0xE8F5E9, 0xC8E6C9, 0xA5D6A7, 0x81C784, 0x66BB6A,
                               0x4CAF50, 0x43A047, 0x388E3C, 0x2E7D32, 0x1B5E20};
  static const Swatch red = {0xFFEBEE, 0xFFCDD2, 0xEF9A9A, 0xE57373, 0xEF5350,
                             0xF44336, 0xE53935, 0xD32F2F, 0xC62828, 0xB71C1C};
  static const Swatch blueGrey = {0xECEFF1, 0xCFD8DC, 0xB0BEC5, 0x90A4AE, 0x78909C,
                                  0x607D8B, 0x546E7A, 0x455A64, 0x37474F, 0x263238};
  switch (a) {
    case AppAccent::blue: return blue;
    case AppAccent::teal: return teal;
    case AppAccent::purple: return purple;
    case AppAccent::deepPurple: return deepPurple;
    case AppAccent::indigo: return indigo;
    case AppAccent::brown: return brown;
    case AppAccent::orange: return orange;
    case AppAccent::amber: return amber;
    case AppAccent::green: return green;
    case AppAccent::red: return red;
    case AppAccent::blueGrey: return blueGrey;
  }
  return blue;
}

QColor fixedText(AppAccent a) {
  if (a == AppAccent::orange) return argb(0xFFB34700);
  if (a == AppAccent::amber) return argb(0xFF8A5A00);
  return {};
}

QColor lowSurface(const ColorScheme& cs) { return ColorScheme::or_(cs.surfaceContainerLow, cs.surface); }

double channel(double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

QColor lerp(const QColor& a, const QColor& b, double t) {
  auto mix = [t](double x, double y) { return static_cast<float>(x + (y - x) * t); };
  return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
                          mix(a.alphaF(), b.alphaF()));
}

}  // namespace

QString accentName(AppAccent a) {
  static const char* names[] = {"blue",   "teal",  "purple", "deepPurple", "indigo",  "brown",
                                "orange", "amber", "green",  "red",        "blueGrey"};
  return QStringLiteral("AppAccent.") + names[static_cast<int>(a)];
}

QColor swatch(AppAccent a, int shade) {
  const Swatch& s = swatchOf(a);
  int i = 5;
  if (shade == 50) i = 0;
  else if (shade >= 100 && shade <= 900 && shade % 100 == 0) i = shade / 100;
  return argb(0xFF000000 | s[static_cast<size_t>(i)]);
}

namespace AppColorScheme {
QColor accent(const ColorScheme& cs, AppAccent a) {
  if (cs.dark) return swatch(a, 200);
  return fixedText(a).isValid() ? fixedText(a) : swatch(a, 800);
}
QColor accentFill(const ColorScheme& cs, AppAccent a) {
  if (cs.dark) return swatch(a, 300);
  return fixedText(a).isValid() ? fixedText(a) : swatch(a, 800);
}
QColor accentContainer(const ColorScheme& cs, AppAccent a) {
  if (cs.dark) return composite(withOpacity(swatch(a, 400), 22), lowSurface(cs));
  return swatch(a, 50);
}
QColor onAccentContainer(const ColorScheme& cs, AppAccent a) {
  if (cs.dark) return swatch(a, 100);
  return fixedText(a).isValid() ? fixedText(a) : swatch(a, 900);
}
QColor onTintOf(const ColorScheme& cs, const QColor& c) {
  return readableOn(c, composite(withOpacity(c, 14), lowSurface(cs)));
}
QColor schematicCanvas(const ColorScheme& cs) {
  return cs.dark ? ColorScheme::or_(cs.surfaceContainerHighest, cs.surface) : lowSurface(cs);
}
}  // namespace AppColorScheme

double relativeLuminance(const QColor& c) {
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrastRatio(const QColor& a, const QColor& b) {
  const double la = relativeLuminance(a), lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor& color, const QColor& background) {
  const QColor target = relativeLuminance(background) > 0.4 ? QColor(Qt::black) : QColor(Qt::white);
  QColor candidate = color;
  for (int i = 1; i <= 10; ++i) {
    const double ratio = contrastRatio(candidate, background);
    if (std::isnan(ratio) || ratio >= 3.5) return candidate;
    candidate = lerp(color, target, i / 10.0);
  }
  return candidate;
}

QList<HomeFeatureStyle> homeFeatureStyles(const ColorScheme& cs) {
  using C = ColorScheme;
  const QColor ter = C::or_(cs.tertiary, cs.secondary);
  const QList<std::pair<QColor, QColor>> base = {
      {cs.error, cs.error},
      {cs.primary, cs.primary},
      {cs.secondary, cs.secondary},
      {ter, ter},
      {C::or_(cs.primaryContainer, cs.primary), C::or_(cs.onPrimaryContainer, cs.onPrimary)},
      {C::or_(cs.secondaryContainer, cs.secondary), C::or_(cs.onSecondaryContainer, cs.onSecondary)},
      {cs.tertiaryContainer, cs.onTertiaryContainer},
      {C::or_(cs.inverseSurface, cs.onSurface), C::or_(cs.onInverseSurface, cs.surface)},
      {cs.primary, cs.onPrimary},
      {ter, ter},
      {cs.secondary, cs.secondary},
  };
  const QColor behind = C::or_(cs.surfaceContainerHighest, cs.surface);
  QList<HomeFeatureStyle> out;
  for (const auto& [hue, fg] : base) {
    // A scheme without the role falls back to the primary so no tile goes colourless.
    const QColor h = hue.isValid() ? hue : cs.primary;
    const QColor f = fg.isValid() ? fg : h;
    out.append({h, readableOn(f, composite(withOpacity(h, 12), behind))});
  }
  return out;
}
