// The two math font files are built into the library as Qt resources (see
// math_fonts.cmake) and read once, on first use.
#include "tesk_latex/font/math_font.h"

#include <QFile>

namespace tesk::latex::font_detail {

QByteArray embeddedMathFontBytes(const char *name)
{
    QFile file(QStringLiteral(":/tesk_latex/fonts/%1.otf").arg(QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

} // namespace tesk::latex::font_detail
