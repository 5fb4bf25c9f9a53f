// The parser's UTF-8 decoding gives what QString::fromUtf8 gives, for valid text (ASCII runs
// and runs of two-byte letters broken by other characters at every place in a step, every
// length of sequence) and for everything it leaves to Qt (broken, overlong and truncated
// sequences, surrogates, noncharacters, a byte order mark).
#include "vellum/plusparse/chars.h"

#include <QByteArray>
#include <gtest/gtest.h>

using namespace vellum;

namespace {

TEST(Utf8Text, DecodesAsQtDoes)
{
    const QByteArray pieces[] = {
        "plain ascii",
        "\xC3\xA9",          // é
        "\xE2\x82\xAC",      // €
        "\xF0\x9F\x9B\xA2",  // a character beyond the BMP
        "\xEF\xBF\xBD",      // U+FFFD itself
        QByteArray("\0", 1), // NUL
        "\xC3",              // truncated
        "\xE2\x82",          // truncated
        "\x80",              // a lone continuation byte
        "\xC0\xAF",          // overlong
        "\xE0\x80\xAF",      // overlong
        "\xF0\x80\x80\xAF",  // overlong
        "\xED\xA0\x80",      // a surrogate
        "\xF4\x90\x80\x80",  // beyond U+10FFFF
        "\xF5\x80\x80\x80",  // not a lead byte
        "\xEF\xBF\xBE",      // U+FFFE
        "\xEF\xB7\x90",      // U+FDD0
        "\xF0\x9F\xBF\xBF",  // U+1FFFF
        "\xFF",
    };
    const QByteArray bom = "\xEF\xBB\xBF";
    int wrong = 0;
    for (const QByteArray &p : pieces) {
        // The piece at every place of a sixteen-byte step, alone, between ASCII runs and at
        // the very end; and the same behind a byte order mark.
        for (int lead = 0; lead <= 33; ++lead) {
            for (const QByteArray &tail : {QByteArray(), QByteArray(20, 'z')}) {
                const QByteArray text = QByteArray(lead, 'a') + p + tail;
                for (const QByteArray &t : {text, bom + text}) {
                    const QString got = textFromUtf8(t);
                    if (got == QString::fromUtf8(t) && got.capacity() <= got.size() + 8) continue;
                    ADD_FAILURE() << "bytes " << t.toHex().toStdString();
                    if (++wrong == 5) return;
                }
            }
        }
    }
    // Runs of two-byte letters (decoded eight a step) broken by each piece at every place of
    // a step, and ending in ASCII, in a three-byte letter or at the very end.
    const QByteArray letter = "\xD0\x96"; // Ж
    for (const QByteArray &p : pieces) {
        for (int lead = 0; lead <= 17; ++lead) {
            for (const QByteArray &tail : {QByteArray(), QByteArray(" z"), QByteArray("\xE2\x82\xAC")}) {
                const QByteArray t = letter.repeated(lead) + p + letter.repeated(9) + tail;
                const QString got = textFromUtf8(t);
                if (got == QString::fromUtf8(t)) continue;
                ADD_FAILURE() << "bytes " << t.toHex().toStdString();
                if (++wrong == 5) return;
            }
        }
    }
    EXPECT_TRUE(textFromUtf8(QByteArray()).isEmpty());
}

// The string is made at the size of its text, so a step of sixteen bytes near the end may
// hold more bytes than the units left to write: ASCII or two-byte letters followed by
// letters of three and four bytes, which make fewer units than bytes.
TEST(Utf8Text, FewerUnitsThanBytesNearTheEnd)
{
    const QByteArray heads[] = {"a", "\xD0\x96"};
    const QByteArray tails[] = {"\xE2\x82\xAC", "\xF0\x9F\x9B\xA2", "\xE6\x9D\xA1"};
    for (const QByteArray &head : heads) {
        for (const QByteArray &tail : tails) {
            for (int h = 0; h <= 20; ++h) {
                for (int t = 1; t <= 8; ++t) {
                    const QByteArray text = head.repeated(h) + tail.repeated(t);
                    const QString got = textFromUtf8(text);
                    ASSERT_EQ(got, QString::fromUtf8(text)) << text.toHex().toStdString();
                    EXPECT_EQ(got.capacity(), got.size()) << text.toHex().toStdString();
                }
            }
        }
    }
}

} // namespace
