// The differential coefficients: the commands of each family, the built-in variants, the
// settings \difdef stores (layered, ended with their group) and the bounds on both.
#include "package_test_util.h"

#include "tesk_latex/macros/extensions/packages.h"

#include <gtest/gtest.h>

using namespace tesk::latex;
using namespace tesk::latex::test;

TEST(Diffcoeff, Coefficients)
{
    expectAppOnce({
        {"\\diff{f}{x}", "{\\frac{\\mathrm{d}f}{\\mathrm{d} x}}"},
        {"\\diffp{f}{x}", "{\\frac{\\partial f}{\\partial x}}"},
        {"\\diff[2]{f}{x}", "{\\frac{\\mathrm{d}^{2}f}{\\mathrm{d} x^{\\mskip1mu2}}}"},
        {"\\diff{f}{x,y}", "{\\frac{\\mathrm{d}^{2}f}{\\mathrm{d} x\\mskip2mu\\mathrm{d} y}}"},
        {"\\difs{f}{x}", "{\\mathrm{d}f/\\mathrm{d} x}"},
        {"\\diff*{f}{x}", "{\\frac{\\mathrm{d}}{\\mathrm{d} x}\\mskip3muf}"},
        {"\\difs*{f}{x}", "{(\\mathrm{d}/\\mathrm{d} x)\\mskip2muf}"},
        {"\\diff{f}{x}[0]", "{\\left(\\frac{\\mathrm{d}f}{\\mathrm{d} x}\\right)_{\\mskip-5mu0}}"},
        {"\\difc{f}{x}", "{\\mathrm{d}_{{}x}\\mskip1muf}"},
        {"\\dl{x,y}", "{\\,\\mathrm{d} x\\mskip2mu\\mathrm{d} y}"},
        {"\\jacob{u,v}{x,y}", "\\frac{\\partial(u,v)}{\\partial(x,y)}"},
        // A derivand of several tokens gets the derivand separator, a long variable its wrap.
        {"\\diff{x^2}{x}", "{\\frac{\\mathrm{d}\\mskip3mux^2}{\\mathrm{d} x}}"},
        {"\\diff[2]{f}{xy}", "{\\frac{\\mathrm{d}^{2}f}{\\mathrm{d}\\mleft(xy\\mright)^{\\mskip-1mu2}}}"},
        {"\\diff.dv.[2]{f}{xy}", "{\\frac{\\mathrm{d}^{2}f}{\\mathrm{d}{}xy^{\\mskip-1mu2}}}"},
        // Orders: a symbol makes the total symbolic (the 1s left out), numbers add up.
        {"\\diff[n,1]{f}{x,y}",
            "{\\frac{\\mathrm{d}^{n}f}{\\mathrm{d} x^{\\mskip1mun}\\mskip-1mu\\mskip2mu\\mskip-1mu\\mathrm{d} y}}"},
        {"\\diff[2,1]{f}{x,y}",
            "{\\frac{\\mathrm{d}^{3}f}{\\mathrm{d} x^{\\mskip1mu2}\\mskip-1mu\\mskip2mu\\mskip-1mu\\mathrm{d} y}}"},
        {"\\diff[]{f}{x}", "{\\frac{\\mathrm{d}^{}f}{\\mathrm{d} x^{\\mskip1mu}}}"},
        {"\\diff{f}{}", "{\\frac{\\mathrm{d}^{0}f}{}}"},
        {"\\diff**{x}{f}", "{\\frac{\\mathrm{d}}{\\mathrm{d} x}\\mskip3muf}"},
        {"\\diff{f}{x}[ ]", "{\\left(\\frac{\\mathrm{d}f}{\\mathrm{d} x}\\right)}"},
        {"\\diff<g>{f}{x}", "{\\frac{\\mathrm{d}f}{\\mathrm{d} x}}"},
        // The c branch: a symbolic order puts a phantom of all of them on every term.
        {"\\difc[n,2]{f}{x,y}",
            "{\\mathrm{d}_{{}x}^{\\vphantom{n2}n}\\mskip1mu\\mathrm{d}_{{}y}^{\\vphantom{n2}2}\\mskip1muf}"},
        {"\\difsfrac{a}{b}", "{}^{a}/{}_{b}"},
    });
}

TEST(Diffcoeff, Variants)
{
    expectAppOnce({
        {"\\diff.D.{f}{x}", "{\\frac{\\mathrm{D}f}{\\mathrm{D} x}}"},
        {"\\difc.D.{f}{x}", "{\\mathrm{D}_{\\mskip-2mu{}x}\\mskip1muf}"},
        {"\\diffp.D.{f}{x}", "{\\frac{\\partial f}{\\partial x}}"},
        {"\\diff .t.{f}{x}", "{\\tfrac{\\mathrm{d}f}{\\mathrm{d} x}}"},
        {"\\diff.n.{f}{x}", "{\\frac{\\nabla f}{\\mathrm{d} x}}"},
        {"\\difs.0.{f}{x}", "{\\left.\\mathrm{d}f\\vphantom{\\mathrm{d} x}\\middle/\\mathrm{d} x\\right.}"},
        {"\\difs.1.{f}{x}", "{\\mathrm{d}f\\big/\\mathrm{d} x}"},
        {"\\jacob./.{u}{x}", "{\\partial(u)/\\partial(x)}"},
        {"\\dl.p.[2]{x}", "{\\,\\partial x^{\\mskip1mu2}}"},
        {"\\diff.unknown.{f}{x}", "{\\frac{\\mathrm{d}f}{\\mathrm{d} x}}"},
    });
}

TEST(Diffcoeff, DefinitionsLayerAndEndWithTheirGroup)
{
    expectAppFully({
        {"\\difdef{f}{D}{op-symbol=\\mathsf{D}}\\diff.D.{f}{x}", "{\\frac{\\mathsf{D}f}{\\mathsf{D} x}}"},
        {"\\difdef{f}{D}{op-symbol=\\mathsf{D}}\\difdef{f}{D}{op-order-nudge=2 mu}\\diff.D.[2]{f}{x}",
            "{\\frac{\\mathsf{D}^{\\mskip2mu2}f}{\\mathsf{D} x^{\\mskip1mu2}}}"},
        // The family default comes before the built-in variant.
        {"{\\difdef{}{}{style=/}\\diff{f}{x}\\diff.t.{f}{x}}\\diff{f}{x}",
            "{{\\mathrm{d}f/\\mathrm{d} x}{\\tfrac{\\mathrm{d}f}{\\mathrm{d} x}}}{\\frac{\\mathrm{d}f}{\\mathrm{d} "
            "x}}"},
        {"\\difdef{f,s}{mine}{op-symbol=D}\\diff.mine.{f}{x}\\difs.mine.{f}{x}\\diffp.mine.{f}{x}",
            "{\\frac{Df}{D x}}{Df/D x}{\\frac{\\partial f}{\\partial x}}"},
        // A malformed glue number stays as written.
        {"\\difdef{}{}{multi-term-sep=1.2.3mu}\\diff{f}{x,y}",
            "{\\frac{\\mathrm{d}^{2}f}{\\mathrm{d} x\\mskip1.2.3mu\\mathrm{d} y}}"},
    });
    Engine e(QStringLiteral("\\difdef{f}{}{slash-tok={a}{b}, broken, op-symbol = \\delta }"));
    e.table.setFallbackLayer(fallbackLayerForTests());
    e.run();
    const QHash<QString, QString> keys = pkg::diffcoeffKeys(e.x, std::nullopt, QStringLiteral("f"));
    EXPECT_EQ(keys.value(QStringLiteral("slash-tok")), QStringLiteral("a}{b"));
    EXPECT_EQ(keys.value(QStringLiteral("op-symbol")), QStringLiteral("\\delta"));
    EXPECT_FALSE(keys.contains(QStringLiteral("broken")));
    EXPECT_EQ(keys.size(), 25);
}

TEST(Diffcoeff, OrdersPast64BitsAreWrittenOut)
{
    expectAppOnce({{"\\diff[9223372036854775807,1]{f}{x,y}",
                       "{\\frac{\\mathrm{d}^{9223372036854775807+1}f}{\\mathrm{d} "
                       "x^{\\mskip1mu9223372036854775807}\\mskip-1mu\\mskip2mu\\mskip-1mu\\mathrm{d} y}}"},
        {"\\diff[9223372036854775807,9223372036854775807]{f}{x,y}",
            "{\\frac{\\mathrm{d}^{9223372036854775807+9223372036854775807}f}{\\mathrm{d} "
            "x^{\\mskip1mu9223372036854775807}\\mskip-1mu\\mskip2mu\\mskip-1mu"
            "\\mathrm{d} y^{\\mskip1mu9223372036854775807}}}"}});
}

TEST(Diffcoeff, InputStillArriving)
{
    expectAppOnce({
        {"\\diff{f", "\\frac{\\mathrm{d}f"},
        {"\\diff{f}{x", "{\\frac{\\mathrm{d}f}{\\mathrm{d} x}}"},
        {"\\diff{f}{x}[0", "{\\left(\\frac{\\mathrm{d}f}{\\mathrm{d} x}\\right)_{\\mskip-5mu0"},
        {"\\diff.D", "\\frac{\\mathrm{D}"},
    });
}

TEST(Diffcoeff, CopiedDefinitionsAreChargedToTheTokenBudget)
{
    // Each \difdef copies the body before it: 10,000 of them would copy 10^8 tokens.
    QString many;
    for (int i = 0; i < 10000; ++i) many += QStringLiteral("\\difdef{f}{v}{op-symbol=\\delta}");
    const Expansion e = expandApp(many);
    ASSERT_TRUE(e.limit);
    EXPECT_EQ(e.limit->code, QStringLiteral("maxTokens"));
    // A few definitions stay well inside it.
    EXPECT_FALSE(
        expandApp(QStringLiteral("\\difdef{f}{v}{op-symbol=\\delta}").repeated(20) + QStringLiteral("\\diff.v.{f}{x}"))
            .limit);
}
