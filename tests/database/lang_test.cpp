/*
 * Checks the global Lang text table that LoadLanguage fills in English or Russian. It also checks
 * the captions hook, which runs only for Russian, the name-based Translate and GetFieldByName that
 * scripts use, and IsRussianLocale. Lang and the hook are globals, so TearDown clears the hook and
 * puts back a default TLang to keep each test's texts out of the next.
 */
#include "database/Lang.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace kestro;

namespace {

struct LangTest : ::testing::Test {
    void TearDown() override
    {
        setApplyRussianCaptions({});
        Lang = TLang();
    }
};

} // namespace

TEST_F(LangTest, EnglishTexts)
{
    LoadLanguage(false);
    EXPECT_EQ(Lang.Error, QStringLiteral("Error"));
    EXPECT_EQ(Lang.Info, QStringLiteral("Information"));
    EXPECT_EQ(Lang._Export, QStringLiteral("Export"));
    EXPECT_EQ(Lang.Entry_to_edit_is_no_selected, QStringLiteral("No record selected for editing."));
    // The texts use "\r" for line breaks, doubled for a blank line.
    EXPECT_EQ(Lang.Admin_user_not_found_A_user_with_administrator_privileges_will_be_created,
              QStringLiteral("Admin user not found.\r\rA user with administrator privileges will be created.\r"
                             "Please remember to change your password."));
    // This text is empty in English; GetFieldByName below shows it is empty in Russian too.
    EXPECT_TRUE(Lang.Open_report_designer.isEmpty());
    EXPECT_EQ(Lang.Copy_all, QStringLiteral("Copy all"));
}

TEST_F(LangTest, RussianTextsAndCaptionsHookRunsBetweenTheTwoLanguages)
{
    QString errorSeenByHook;
    // The hook sees the English "Error", so LoadLanguage(true) runs it after the English texts are
    // in and before the Russian ones replace them.
    setApplyRussianCaptions([&] { errorSeenByHook = Lang.Error; });
    LoadLanguage(true);
    EXPECT_EQ(errorSeenByHook, QStringLiteral("Error"));
    EXPECT_EQ(Lang.Error, QString::fromUtf16(u"Ошибка"));
    EXPECT_EQ(Lang.File_not_found, QString::fromUtf16(u"Файл не найден."));
    EXPECT_EQ(Lang.Copy_all, QString::fromUtf16(u"Скопировать все"));
    EXPECT_EQ(Lang.Admin_user_not_found_A_user_with_administrator_privileges_will_be_created,
              QString::fromUtf16(u"Пользователя с правами администратора не найдено, он будет создан автоматически.\r"
                                 u"Не забудьте изменить пароль."));
    EXPECT_TRUE(Lang.GetFieldByName(QStringLiteral("Open_report_designer")).isEmpty());
}

TEST_F(LangTest, EnglishDoesNotRunTheCaptionsHook)
{
    bool ran = false;
    setApplyRussianCaptions([&] { ran = true; });
    LoadLanguage(false);
    EXPECT_FALSE(ran);
}

TEST_F(LangTest, SetFieldByNameKnowsOnlyTheScriptsKeys)
{
    LoadLanguage(false);
    // Each case names a key, the field it would reach through a member pointer, and whether
    // Translate may change it.
    struct Case { const char* key; QString TLang::*field; bool changes; };
    // Keys match without regard to case, and "Export" reaches the _Export field. The field name
    // itself does not, nor do padded or unknown keys, nor fields outside the scripts' list.
    const Case cases[] = {
        {"yes", &TLang::Yes, true},
        {"YES", &TLang::Yes, true},
        {"Export", &TLang::_Export, true},
        {"_Export", &TLang::_Export, false},
        {"Error_message", &TLang::Error_message, false},
        {"Copy_all", &TLang::Copy_all, false},
        {"File_already_exists_Overwrite", &TLang::File_already_exists_Overwrite, false},
        {"Export_completed_successfully", &TLang::Export_completed_successfully, false},
        {" Yes", &TLang::Yes, false},
        {"Yes ", &TLang::Yes, false},
        {"not_a_key", &TLang::Yes, false},
    };
    for (const Case& c : cases) {
        // English is reloaded for each case so a change made by an earlier case cannot be mistaken
        // for this one's.
        LoadLanguage(false);
        const QString before = Lang.*(c.field);
        Translate(QString::fromLatin1(c.key), QStringLiteral("changed"));
        EXPECT_EQ(Lang.*(c.field) == QStringLiteral("changed"), c.changes) << c.key;
        // A refused key must leave the field exactly as it was.
        if (!c.changes)
            EXPECT_EQ(Lang.*(c.field), before) << c.key;
    }
}

TEST_F(LangTest, GetFieldByName)
{
    LoadLanguage(false);
    // The lookup ignores letter case, and as with Translate, "export" reaches _Export.
    EXPECT_EQ(Lang.GetFieldByName(QStringLiteral("file_already_exists_overwrite")),
              QStringLiteral("File already exists. Overwrite?"));
    EXPECT_EQ(Lang.GetFieldByName(QStringLiteral("export")), QStringLiteral("Export"));
    EXPECT_EQ(Lang.GetFieldByName(QStringLiteral("Cancel")), QStringLiteral("Cancel"));
    // Keys scripts may not read, and unknown keys, give the empty text.
    EXPECT_TRUE(Lang.GetFieldByName(QStringLiteral("Error_message")).isEmpty());
    EXPECT_TRUE(Lang.GetFieldByName(QStringLiteral("_Export")).isEmpty());
    EXPECT_TRUE(Lang.GetFieldByName(QStringLiteral("nothing")).isEmpty());
    EXPECT_TRUE(Lang.GetFieldByName(QStringLiteral(" Cancel")).isEmpty());
}

// The answer depends on language, territory and script together: az is true only in Cyrillic, and
// ru is false in MD and UA.
TEST(IsRussianLocale, LanguageTerritoryAndScript)
{
    struct Case { const char* locale; bool russian; };
    const Case cases[] = {
        {"ru_RU", true}, {"uk_UA", true}, {"be_BY", true}, {"kk_KZ", true}, {"hy_AM", true},
        {"az_Cyrl_AZ", true}, {"ky_KG", true}, {"tg_TJ", true},
        {"az_Latn_AZ", false}, {"ru_MD", false}, {"ru_UA", false}, {"en_US", false},
        {"de_DE", false}, {"C", false}, {"zh_TW", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsRussianLocale(QLocale(QString::fromLatin1(c.locale))), c.russian) << c.locale;
}
