// Windows language identifiers of locales, and the rich-text editor's
// language names.

#include "platform/text/Languages.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace kestro;

namespace {

// Reads a UTF-8 literal into a QString, for locale names and for the expected language names.
QString q(const char* s) { return QString::fromUtf8(s); }

} // namespace

TEST(Languages, RichTextLanguage)
{
    const struct {
        int id;
        const char* name;
    } ids[] = {{1058, "Ukrainian"}, {31748, "Chinese (Big5)"}, {2052, "English (US)"}, {1028, "English (US)"},
               {2068, "English (US)"}, {1059, "Russian"}, {20490, "Spanish"}, {2077, "Swedish"}, {1033, "English (US)"}};
    // Several identifiers give the same name, English (US) among them, so a name cannot be mapped
    // back to one identifier.
    for (const auto& c : ids)
        EXPECT_EQ(RichViewLanguageFor(c.id), q(c.name)) << c.id;
    // de_CH and es_AR get identifiers of their own, while en_GB gets the same value as en_US and C
    // in the table below.
    EXPECT_EQ(LanguageIdOf(QLocale(q("de_CH"))), 2055);
    EXPECT_EQ(LanguageIdOf(QLocale(q("es_AR"))), 11274);
    EXPECT_EQ(LanguageIdOf(QLocale(q("zh_CN"))), 2052);
    EXPECT_EQ(LanguageIdOf(QLocale(q("en_GB"))), 1033);
}

TEST(Languages, LanguageIdentifierOfALocale)
{
    const struct {
        const char* locale;
        int id;
    } cases[] = {
        // the eight Russian-speaking pairs
        {"ru_RU", 1049}, {"uk_UA", 1058}, {"be_BY", 1059}, {"kk_KZ", 1087}, {"az_Cyrl_AZ", 2092},
        {"hy_AM", 1067}, {"ky_KG", 1088}, {"tg_TJ", 1064},
        // Russian elsewhere: Moldova's own identifier, any other territory the neutral language
        {"ru_MD", 2073}, {"ru_UA", 0x19}, {"ru_KZ", 0x19}, {"az_Latn_AZ", 1068},
        {"C", 1033}, {"en_US", 1033}, {"de_DE", 1031}, {"zh_TW", 1028}, {"sr_Latn_RS", 2074}, {"sr_Cyrl_RS", 3098},
    };
    // Russian outside the eight pairs gives Moldova its own identifier and any other territory the
    // bare 0x19. The script of a locale, as for Azerbaijani and Serbian, changes the identifier.
    for (const auto& c : cases)
        EXPECT_EQ(LanguageIdOf(QLocale(QString::fromLatin1(c.locale))), c.id) << c.locale;

    // every language a script constant names gives at least its primary language
    const struct {
        const char* locale;
        int primary;
    } primaries[] = {
        {"af_ZA", 0x36}, {"sq_AL", 0x1C}, {"ar_SA", 0x01}, {"eu_ES", 0x2D}, {"be_BY", 0x23}, {"bg_BG", 0x02},
        {"ca_ES", 0x03}, {"zh_CN", 0x04}, {"hr_HR", 0x1A}, {"cs_CZ", 0x05}, {"da_DK", 0x06}, {"nl_NL", 0x13},
        {"en_GB", 0x09}, {"et_EE", 0x25}, {"fo_FO", 0x38}, {"fa_IR", 0x29}, {"fi_FI", 0x0B}, {"fr_FR", 0x0C},
        {"de_AT", 0x07}, {"el_GR", 0x08}, {"he_IL", 0x0D}, {"hu_HU", 0x0E}, {"is_IS", 0x0F}, {"id_ID", 0x21},
        {"it_IT", 0x10}, {"ja_JP", 0x11}, {"ko_KR", 0x12}, {"lv_LV", 0x26}, {"lt_LT", 0x27}, {"nb_NO", 0x14},
        {"pl_PL", 0x15}, {"pt_BR", 0x16}, {"ro_RO", 0x18}, {"ru_BY", 0x19}, {"sr_RS", 0x1A}, {"sk_SK", 0x1B},
        {"sl_SI", 0x24}, {"es_ES", 0x0A}, {"sv_SE", 0x1D}, {"th_TH", 0x1E}, {"tr_TR", 0x1F}, {"uk_UA", 0x22},
        {"vi_VN", 0x2A},
    };
    // Only the low byte is compared, so each row holds whatever sublanguage the function picks;
    // hr_HR and sr_RS share a primary value.
    for (const auto& c : primaries)
        EXPECT_EQ(LanguageIdOf(QLocale(QString::fromLatin1(c.locale))) & 0xFF, c.primary) << c.locale;
}
