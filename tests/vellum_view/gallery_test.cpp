// Screenshots of sample replies for a person to look at (nothing asserted beyond a sound
// layout). Inert unless VELLUM_SHOTS names a folder:
//   VELLUM_SHOTS=/tmp/shots ./build-tests/tests/tests_vellum_view --gtest_filter=Gallery.*
#include "view_test_util.h"

#include "vellum_view/blocks.h"
#include "vellum_view/md_components.h"

#include <QDir>
#include <QPainter>
#include <gtest/gtest.h>

using namespace vellum;

namespace {

const char *kEnglish = R"(# Kick tolerance check

Before the trip, confirm **kill mud weight** and the *slow circulating rate*. Use `KMW = OMW + SIDPP / (0.052 × TVD)`
and see the [IWCF sheet](https://example.com/iwcf) for the form. Water depth is H~2~O-free, area in m^2^ [^1].

## Steps

1. Record SIDPP and SICP after the well stabilises.
2. Compute the kill mud weight:
   - read TVD from the survey
   - use the **true** vertical depth, not MD
3. Fill in the pump schedule.

- [x] Pumps lined up
- [ ] Choke manifold checked

> Shut-in pressures stabilise within 10 to 15 minutes in most formations.

> [!WARNING]
> Do not exceed the MAASP while circulating out the influx.

> [!TIP]
> Pre-record slow circulating rates at every tour change.

| Pump | Rate (spm) | Pressure (psi) |
|:-----|-----------:|:--------------:|
| 1 | 30 | 650 |
| 2 | 40 | 1,020 |

```python
def kill_mud_weight(omw, sidpp, tvd):
    # ppg from psi and ft
    return omw + sidpp / (0.052 * tvd)
```

The formula \(P = 0.052 \times \rho \times h\) gives hydrostatic pressure; in display form:

\[ KMW = OMW + \frac{SIDPP}{0.052 \times TVD} \]

---

[^1]: Values from the rig's last drill.
)";

const char *kArabic = R"(# فحص تحمل الركلة

قبل الرحلة، تأكد من **وزن طين القتل** و*معدل الدوران البطيء*. استخدم `KMW = OMW + SIDPP / (0.052 × TVD)`
وراجع [ورقة IWCF](https://example.com/iwcf) للنموذج.

## الخطوات

1. سجّل ضغط أنبوب الحفر المغلق بعد استقرار البئر.
2. احسب وزن طين القتل:
   - اقرأ العمق الرأسي من المسح
3. املأ جدول المضخة.

- [x] المضخات جاهزة
- [ ] تم فحص مشعب الخانق

> تستقر ضغوط الإغلاق خلال 10 إلى 15 دقيقة.

> [!CAUTION]
> لا تتجاوز الضغط الأقصى المسموح به عند السطح.

| المضخة | المعدل | الضغط |
|:------|------:|:----:|
| 1 | 30 | 650 |

```bash
echo "SIDPP=450"
```

المعادلة \(P = 0.052 \times \rho \times h\) تعطي الضغط الهيدروستاتيكي، وبالشكل المعروض:

\[ KMW = OMW + \frac{SIDPP}{0.052 \times TVD} \]
)";

// The same kinds of element for the pattern-driven renderer (one line per block).
const char *kPatternEnglish = R"(# Kick tolerance check
Before the trip, confirm **kill mud weight** and the *slow circulating rate*; see www.iwcf.example and `KMW`.
- Record SIDPP and SICP
  - read TVD from the survey
1. Compute the kill mud weight
[x] Pumps lined up
[ ] Choke manifold checked
> Shut-in pressures stabilise within 10 to 15 minutes.

> [!warning]
> Do not exceed the MAASP.
| Pump | Rate (spm) | Pressure (psi) |
|:--|--:|:-:|
| 1 | 30 | 650 |
| 2 | 40 | 1,020 |
\[ KMW = OMW + \frac{SIDPP}{0.052 \times TVD} \]
---
~~old value~~ replaced by <u>the new one</u> [1].)";

const char *kPatternArabic = R"(# فحص تحمل الركلة
قبل الرحلة، تأكد من **وزن طين القتل** و*معدل الدوران البطيء*.
- سجّل ضغط أنبوب الحفر المغلق
  - اقرأ العمق الرأسي من المسح
1. احسب وزن طين القتل
[x] المضخات جاهزة
> تستقر ضغوط الإغلاق خلال 10 إلى 15 دقيقة.
| المضخة | المعدل | الضغط |
|:--|--:|:-:|
| 1 | 30 | 650 |
\[ KMW = OMW + \frac{SIDPP}{0.052 \times TVD} \]
---)";

void shoot(const QString &name, const char *text, Qt::LayoutDirection dir, bool dark)
{
    const QString folder = qEnvironmentVariable("VELLUM_SHOTS");
    auto look = std::make_shared<VellumLook>(VellumLook::defaults(dark));
    if (dir == Qt::RightToLeft) look->body.family = QStringLiteral("Noto Sans Arabic");
    QWidget frame;
    frame.setLayoutDirection(dir);
    QPalette pal = frame.palette();
    pal.setColor(QPalette::Window, look->palette.surface);
    frame.setPalette(pal);
    frame.setAutoFillBackground(true);
    auto *view = new Vellum(
        dir, QString::fromUtf8(text), {}, [](const QString &, const QString &) {}, false, look, vt::fakeServices(),
        VellumHooks{}, &frame);
    const int width = 720;
    const int h = view->heightForWidth(width - 32);
    frame.resize(width, h + 32);
    view->setGeometry(16, 16, width - 32, h);
    frame.show();
    QApplication::processEvents();
    view->setGeometry(16, 16, width - 32, view->heightForWidth(width - 32));
    frame.resize(width, view->height() + 32);
    QApplication::processEvents();
    EXPECT_GT(view->height(), 200);
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    frame.grab().save(
        QStringLiteral("%1/%2-%3.png").arg(folder, name, dark ? QStringLiteral("dark") : QStringLiteral("light")));
}

void shootPattern(const QString &name, const char *text, Qt::LayoutDirection dir, bool dark)
{
    const QString folder = qEnvironmentVariable("VELLUM_SHOTS");
    auto look = std::make_shared<VellumLook>(VellumLook::defaults(dark));
    if (dir == Qt::RightToLeft) look->body.family = QStringLiteral("Noto Sans Arabic");
    QWidget frame;
    frame.setLayoutDirection(dir);
    QPalette pal = frame.palette();
    pal.setColor(QPalette::Window, look->palette.surface);
    frame.setPalette(pal);
    frame.setAutoFillBackground(true);
    VellumConfig config;
    config.look = look;
    config.style = look->body;
    config.style.color = look->palette.onSurface;
    config.textDirection = dir;
    config.services = vt::fakeServices();
    auto *view = new MdWidget(QString::fromUtf8(text), true, config, &frame);
    const int width = 720;
    frame.resize(width, view->heightForWidth(width - 32) + 32);
    view->setGeometry(16, 16, width - 32, view->heightForWidth(width - 32));
    frame.show();
    QApplication::processEvents();
    view->setGeometry(16, 16, width - 32, view->heightForWidth(width - 32));
    frame.resize(width, view->height() + 32);
    QApplication::processEvents();
    EXPECT_GT(view->height(), 200);
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    frame.grab().save(
        QStringLiteral("%1/%2-%3.png").arg(folder, name, dark ? QStringLiteral("dark") : QStringLiteral("light")));
}

} // namespace

TEST(Gallery, PatternRendererEnglishAndArabicLightAndDark)
{
    for (bool dark : {false, true}) {
        shootPattern(QStringLiteral("pattern-en"), kPatternEnglish, Qt::LeftToRight, dark);
        shootPattern(QStringLiteral("pattern-ar"), kPatternArabic, Qt::RightToLeft, dark);
    }
}

TEST(Gallery, EveryElementEnglishAndArabicLightAndDark)
{
    for (bool dark : {false, true}) {
        shoot(QStringLiteral("reply-en"), kEnglish, Qt::LeftToRight, dark);
        shoot(QStringLiteral("reply-ar"), kArabic, Qt::RightToLeft, dark);
    }
}
