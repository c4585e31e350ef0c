/*
 * Maps a locale to a Windows language identifier, and an identifier to the rich-text editor's
 * language name; GetRichViewLanguage chains the two for the system locale. LanguageIdOf scores the
 * rows of one static table against the locale's language, territory and script.
 * RichViewLanguageFor scans a second, separate table for the first row that lists the identifier.
 * Because the tables are separate, an identifier that LanguageIdOf returns need not appear in the
 * name table, and such an identifier gets the default name.
 */
#include "platform/text/Languages.h"

#include <QLocale>

#include <initializer_list>

namespace kestro {

// The first row whose list holds langId supplies the name, so if an identifier were listed twice,
// the earlier row would win. Example: 3084 is found in the French row and yields "French".
QString RichViewLanguageFor(int langId)
{
    // Each row pairs one editor name with every identifier that takes it, so regional variants
    // such as the many Spanish ones share one name.
    static const struct {
        const char* name;
        std::initializer_list<int> ids;
    } table[] = {
        {"Russian", {1049, 1059, 2073, 0x19}},
        {"Ukrainian", {1058}},
        {"Armenian", {1067}},
        {"Bulgarian", {1026}},
        {"Chinese (Simplified)", {4, 3076, 4100, 5124}},
        {"Chinese (Big5)", {31748}},
        {"Czech", {1029}},
        {"Danish", {1030}},
        {"Dutch (NL)", {1043, 2067}},
        {"Farsi", {1065}},
        {"Finnish", {1035}},
        {"French", {1036, 2060, 3084, 4108, 5132, 6156}},
        {"German", {1031, 2055, 3079, 5127}},
        {"Hungarian", {1038}},
        {"Hindi", {1081}},
        {"Italian", {1040}},
        {"Japanese", {1041}},
        {"Lithuanian", {1063}},
        {"Korean", {1042}},
        {"Malay", {2110}},
        {"Norwegian", {1044}},
        {"Polish", {1045}},
        {"Portuguese (Brazilian)", {1046}},
        {"Portuguese (Portuguese)", {2070}},
        {"Romanian", {1048}},
        {"Slovak", {1051}},
        {"Spanish", {1034, 2058, 3082, 4106, 5130, 6154, 7178, 8202, 9226, 10250, 11274, 12298, 13322, 14346,
                     15370, 16394, 17418, 18442, 19466, 20490}},
        {"Catalan", {1027}},
        {"Turkish", {1055}},
        {"Swedish", {1053, 2077}},
    };
    for (const auto& row : table) {
        for (int id : row.ids) {
            if (id == langId)
                return QString::fromLatin1(row.name);
        }
    }
    // Any identifier that no row lists, such as 1033 from LanguageIdOf's default or the Greek and
    // Hebrew identifiers, ends here.
    return QStringLiteral("English (US)");
}

// Example: for Azerbaijani in Azerbaijan written in Cyrillic, the Cyrillic row scores 3 and the
// territory-only row scores 2, so 2092 wins. For the Latin form, the Cyrillic row fails its script
// test, and the result is 1068.
int LanguageIdOf(const QLocale& locale)
{
    using L = QLocale;
    // Language, territory and script to the Windows identifier; AnyTerritory
    // and AnyScript match whatever the locale has, the row naming more of the
    // locale wins. Every language has at least its primary identifier in the
    // low byte; the Russian-speaking pairs only in their own territory.
    static const struct {
        // The language must match exactly; AnyTerritory and AnyScript in a row act as wildcards,
        // not as values to compare.
        L::Language language;
        L::Territory territory;
        L::Script script;
        // The identifier returned when this row scores best.
        int id;
    } table[] = {
        {L::Russian, L::Russia, L::AnyScript, 1049}, {L::Russian, L::Moldova, L::AnyScript, 2073},
        {L::Russian, L::AnyTerritory, L::AnyScript, 0x19},
        {L::Ukrainian, L::Ukraine, L::AnyScript, 1058}, {L::Ukrainian, L::AnyTerritory, L::AnyScript, 0x22},
        {L::Belarusian, L::Belarus, L::AnyScript, 1059}, {L::Belarusian, L::AnyTerritory, L::AnyScript, 0x23},
        {L::Kazakh, L::Kazakhstan, L::AnyScript, 1087}, {L::Kazakh, L::AnyTerritory, L::AnyScript, 0x3F},
        {L::Azerbaijani, L::Azerbaijan, L::CyrillicScript, 2092}, {L::Azerbaijani, L::Azerbaijan, L::AnyScript, 1068},
        {L::Azerbaijani, L::AnyTerritory, L::AnyScript, 0x2C},
        {L::Armenian, L::Armenia, L::AnyScript, 1067}, {L::Armenian, L::AnyTerritory, L::AnyScript, 0x2B},
        {L::Kyrgyz, L::Kyrgyzstan, L::AnyScript, 1088}, {L::Kyrgyz, L::AnyTerritory, L::AnyScript, 0x40},
        {L::Tajik, L::Tajikistan, L::AnyScript, 1064}, {L::Tajik, L::AnyTerritory, L::AnyScript, 0x28},
        {L::English, L::AnyTerritory, L::AnyScript, 1033},
        {L::Afrikaans, L::AnyTerritory, L::AnyScript, 1078}, {L::Albanian, L::AnyTerritory, L::AnyScript, 1052},
        {L::Arabic, L::Egypt, L::AnyScript, 3073}, {L::Arabic, L::AnyTerritory, L::AnyScript, 1025},
        {L::Basque, L::AnyTerritory, L::AnyScript, 1069}, {L::Bulgarian, L::AnyTerritory, L::AnyScript, 1026},
        {L::Chinese, L::China, L::AnyScript, 2052}, {L::Chinese, L::Taiwan, L::AnyScript, 1028},
        {L::Chinese, L::HongKong, L::AnyScript, 3076}, {L::Chinese, L::Singapore, L::AnyScript, 4100},
        {L::Chinese, L::Macao, L::AnyScript, 5124}, {L::Chinese, L::AnyTerritory, L::AnyScript, 4},
        {L::Croatian, L::AnyTerritory, L::AnyScript, 1050}, {L::Czech, L::AnyTerritory, L::AnyScript, 1029},
        {L::Danish, L::AnyTerritory, L::AnyScript, 1030},
        {L::Dutch, L::Belgium, L::AnyScript, 2067}, {L::Dutch, L::AnyTerritory, L::AnyScript, 1043},
        {L::Estonian, L::AnyTerritory, L::AnyScript, 1061}, {L::Faroese, L::AnyTerritory, L::AnyScript, 1080},
        {L::Persian, L::AnyTerritory, L::AnyScript, 1065}, {L::Finnish, L::AnyTerritory, L::AnyScript, 1035},
        {L::French, L::Belgium, L::AnyScript, 2060}, {L::French, L::Canada, L::AnyScript, 3084},
        {L::French, L::Switzerland, L::AnyScript, 4108}, {L::French, L::Luxembourg, L::AnyScript, 5132},
        {L::French, L::Monaco, L::AnyScript, 6156}, {L::French, L::AnyTerritory, L::AnyScript, 1036},
        {L::German, L::Switzerland, L::AnyScript, 2055}, {L::German, L::Austria, L::AnyScript, 3079},
        {L::German, L::Luxembourg, L::AnyScript, 4103}, {L::German, L::Liechtenstein, L::AnyScript, 5127},
        {L::German, L::AnyTerritory, L::AnyScript, 1031},
        {L::Greek, L::AnyTerritory, L::AnyScript, 1032}, {L::Hebrew, L::AnyTerritory, L::AnyScript, 1037},
        {L::Hungarian, L::AnyTerritory, L::AnyScript, 1038}, {L::Hindi, L::AnyTerritory, L::AnyScript, 1081},
        {L::Icelandic, L::AnyTerritory, L::AnyScript, 1039}, {L::Indonesian, L::AnyTerritory, L::AnyScript, 1057},
        {L::Italian, L::Switzerland, L::AnyScript, 2064}, {L::Italian, L::AnyTerritory, L::AnyScript, 1040},
        {L::Japanese, L::AnyTerritory, L::AnyScript, 1041}, {L::Korean, L::AnyTerritory, L::AnyScript, 1042},
        {L::Latvian, L::AnyTerritory, L::AnyScript, 1062}, {L::Lithuanian, L::AnyTerritory, L::AnyScript, 1063},
        {L::Malay, L::Brunei, L::AnyScript, 2110}, {L::Malay, L::AnyTerritory, L::AnyScript, 1086},
        {L::NorwegianBokmal, L::AnyTerritory, L::AnyScript, 1044},
        {L::NorwegianNynorsk, L::AnyTerritory, L::AnyScript, 2068},
        {L::Polish, L::AnyTerritory, L::AnyScript, 1045},
        {L::Portuguese, L::Brazil, L::AnyScript, 1046}, {L::Portuguese, L::AnyTerritory, L::AnyScript, 2070},
        {L::Romanian, L::AnyTerritory, L::AnyScript, 1048},
        {L::Serbian, L::AnyTerritory, L::LatinScript, 2074}, {L::Serbian, L::AnyTerritory, L::AnyScript, 3098},
        {L::Slovak, L::AnyTerritory, L::AnyScript, 1051}, {L::Slovenian, L::AnyTerritory, L::AnyScript, 1060},
        {L::Spanish, L::Mexico, L::AnyScript, 2058}, {L::Spanish, L::Guatemala, L::AnyScript, 4106},
        {L::Spanish, L::CostaRica, L::AnyScript, 5130}, {L::Spanish, L::Panama, L::AnyScript, 6154},
        {L::Spanish, L::DominicanRepublic, L::AnyScript, 7178}, {L::Spanish, L::Venezuela, L::AnyScript, 8202},
        {L::Spanish, L::Colombia, L::AnyScript, 9226}, {L::Spanish, L::Peru, L::AnyScript, 10250},
        {L::Spanish, L::Argentina, L::AnyScript, 11274}, {L::Spanish, L::Ecuador, L::AnyScript, 12298},
        {L::Spanish, L::Chile, L::AnyScript, 13322}, {L::Spanish, L::Uruguay, L::AnyScript, 14346},
        {L::Spanish, L::Paraguay, L::AnyScript, 15370}, {L::Spanish, L::Bolivia, L::AnyScript, 16394},
        {L::Spanish, L::ElSalvador, L::AnyScript, 17418}, {L::Spanish, L::Honduras, L::AnyScript, 18442},
        {L::Spanish, L::Nicaragua, L::AnyScript, 19466}, {L::Spanish, L::PuertoRico, L::AnyScript, 20490},
        {L::Spanish, L::UnitedStates, L::AnyScript, 21514}, {L::Spanish, L::AnyTerritory, L::AnyScript, 3082},
        {L::Catalan, L::AnyTerritory, L::AnyScript, 1027},
        {L::Swedish, L::Finland, L::AnyScript, 2077}, {L::Swedish, L::AnyTerritory, L::AnyScript, 1053},
        {L::Thai, L::AnyTerritory, L::AnyScript, 1054}, {L::Turkish, L::AnyTerritory, L::AnyScript, 1055},
        {L::Vietnamese, L::AnyTerritory, L::AnyScript, 1066},
    };
    // C, POSIX and languages without a row read as American English.
    int best = 1033, bestScore = -1;
    // A territory match is worth 2 and a script match 1, so a row naming the locale's territory
    // always beats a row naming only its script. Because the comparison is strict, a tie keeps the
    // earlier row.
    for (const auto& row : table) {
        // A language with no rows leaves best at 1033.
        if (row.language != locale.language())
            continue;
        const bool territory = row.territory == locale.territory(), script = row.script == locale.script();
        // A row that names a concrete territory or script different from the locale's is excluded
        // rather than scored 0, so Russian in Moldova never takes the Russia row.
        if ((!territory && row.territory != L::AnyTerritory) || (!script && row.script != L::AnyScript))
            continue;
        // Example: Russian in Kazakhstan fails both the Russia and the Moldova rows and reaches
        // the AnyTerritory row with score 0, giving 0x19, which RichViewLanguageFor lists under
        // Russian.
        const int score = (territory ? 2 : 0) + (script ? 1 : 0);
        // bestScore starts at -1, so even a score-0 wildcard row is taken.
        if (score > bestScore) {
            best = row.id;
            bestScore = score;
        }
    }
    return best;
}

QString GetRichViewLanguage()
{
    // The system locale is read on each call; nothing is cached here.
    return RichViewLanguageFor(LanguageIdOf(QLocale::system()));
}

} // namespace kestro
