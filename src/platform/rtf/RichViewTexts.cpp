/*
 * Gives the rich-text frame's interface texts by key from one fixed table. Each row holds an
 * English text, a Russian text and a short tool-button label. On first use the table is turned
 * into a hash from key to row, and both lookups go through it. An unknown key comes back as
 * itself, so a missing entry shows its own name instead of nothing.
 */
#include "RichViewTexts.h"

#include <QHash>

namespace kestro::rtf {

namespace {

// One row of the table. The strings are UTF-8 literals and are decoded again on each lookup.
struct Text {
    const char* key;
    const char* en;
    const char* ru;
    const char* label; // tool button text when the theme has no icon
};

// Keys ending in 1 are also the names richViewLabel is asked for. Rows with an empty label give an
// empty label there, not their key. A repeated key would replace the earlier row, because the hash
// insert overwrites.
const Text kTexts[] = {
    {"rvActionNew1", "New", "Создать", "New"},
    {"rvActionOpen1", "Open...", "Открыть...", "Open"},
    {"rvActionExport1", "Export...", "Экспорт...", "Exp"},
    {"rvActionPageSetup1", "Page Setup...", "Параметры страницы...", "Page"},
    {"rvActionPrintPreview1", "Print Preview", "Предварительный просмотр", "Prev"},
    {"rvActionQuickPrint1", "Print", "Печать", "Print"},
    {"rvActionFind1", "Find...", "Найти...", "Find"},
    {"rvActionReplace1", "Replace...", "Заменить...", "Repl"},
    {"rvActionCut1", "Cut", "Вырезать", "Cut"},
    {"rvActionCopy1", "Copy", "Копировать", "Copy"},
    {"rvActionPaste1", "Paste", "Вставить", "Paste"},
    {"rvActionSelectAll1", "Select All", "Выделить всё", "All"},
    {"rvActionUndo1", "Undo", "Отменить", "Undo"},
    {"rvActionRedo1", "Redo", "Повторить", "Redo"},
    {"rvActionInsertPicture1", "Picture...", "Рисунок...", "Pic"},
    {"rvActionInsertTable1", "Table", "Таблица", "Tbl"},
    {"rvActionInsertHyperLink1", "Hyperlink...", "Гиперссылка...", "Link"},
    {"rvActionInsertSymbol1", "Symbol...", "Символ...", "Sym"},
    {"rvActionInsertLine1", "Horizontal Line", "Горизонтальная линия", "Line"},
    {"rvActionInsertTextBox1", "Text Box", "Надпись", "Box"},
    {"rvActionStyleTemplates1", "Styles", "Стили", "Sty"},
    {"rvActionShowSpecialCharacters1", "Show Special Characters", "Непечатаемые знаки", "\u00B6"},
    {"rvActionFontBold1", "Bold", "Полужирный", "B"},
    {"rvActionFontItalic1", "Italic", "Курсив", "I"},
    {"rvActionFontUnderline1", "Underline", "Подчёркнутый", "U"},
    {"rvActionFontStrikeout1", "Strikeout", "Зачёркнутый", "S"},
    {"rvActionFontOverline1", "Overline", "Надчёркнутый", "O"},
    {"rvActionSubscript1", "Subscript", "Подстрочный", "x\u2082"},
    {"rvActionSuperscript1", "Superscript", "Надстрочный", "x\u00B2"},
    {"rvActionHide1", "Hidden Text", "Скрытый текст", "H"},
    {"rvActionFontGrowOnePoint1", "Grow Font", "Увеличить шрифт", "A+"},
    {"rvActionFontShrinkOnePoint1", "Shrink Font", "Уменьшить шрифт", "A-"},
    {"rvActionFontColor1", "Text Color...", "Цвет текста...", "Col"},
    {"rvActionFontBackColor1", "Text Background Color...", "Цвет фона текста...", "Bg"},
    {"rvActionAlignLeft1", "Align Left", "По левому краю", "L"},
    {"rvActionAlignCenter1", "Center", "По центру", "C"},
    {"rvActionAlignRight1", "Align Right", "По правому краю", "R"},
    {"rvActionAlignJustify1", "Justify", "По ширине", "J"},
    {"rvActionAlignDistribute1", "Distribute", "Распределить", "D"},
    {"rvActionParaBullets1", "Bullets", "Маркеры", "\u2022"},
    {"rvActionParaNumbering1", "Numbering", "Нумерация", "1."},
    {"rvActionIndentDec1", "Decrease Indent", "Уменьшить отступ", "\u2190"},
    {"rvActionIndentInc1", "Increase Indent", "Увеличить отступ", "\u2192"},
    {"rvActionParaColor1", "Paragraph Background Color...", "Цвет фона абзаца...", "Para"},
    {"rvActionFontEx1", "Font...", "Шрифт...", "Font"},
    {"rvActionInsertFootnote1", "Insert Footnote", "Вставить сноску", "Note"},
    {"rvActionEditNote1", "Edit Note", "Изменить сноску", "Edit"},
    {"Main", "Main", "Основная", ""},
    {"Formatting", "Formatting", "Форматирование", ""},
    {"OpenLinkCaption", "Hyperlink", "Гиперссылка", ""},
    {"OpenLinkQuestion", "Open this link?", "Открыть эту ссылку?", ""},
    {"LinkRunnable", "This link points to a program and is not opened:",
     "Ссылка указывает на программу и не будет открыта:", ""},
    {"LinkAddress", "Link address:", "Адрес ссылки:", ""},
    {"FindText", "Find:", "Найти:", ""},
    {"ReplaceWith", "Replace with:", "Заменить на:", ""},
    {"NotFound", "Text not found.", "Текст не найден.", ""},
    {"SymbolPrompt", "Character or code (U+XXXX):", "Символ или код (U+XXXX):", ""},
    {"CannotRead", "Cannot read the file:", "Не удалось прочитать файл:", ""},
    {"CannotWrite", "Cannot write the file:", "Не удалось записать файл:", ""},
    {"PrintNotAvailable", "No printer is available.", "Принтер недоступен.", ""},
    {"Error", "Error", "Ошибка", ""},
    {"Margins", "Margins (mm): left, right, top, bottom", "Поля (мм): левое, правое, верхнее, нижнее", ""},
    {"Landscape", "Landscape", "Альбомная", ""},
    {"Page", "Page %1 of %2", "Страница %1 из %2", ""},
};

const QHash<QString, const Text*>& table()
{
    // A function-local static built by a lambda that is called at once. It is made on the first
    // lookup only, and the language guarantees that this initialisation runs once.
    static const QHash<QString, const Text*> t = [] {
        QHash<QString, const Text*> h;
        // The loop takes each row by reference, so the stored pointers point into kTexts itself.
        // That array lives for the whole program.
        for (const Text& x : kTexts)
            h.insert(QString::fromLatin1(x.key), &x);
        return h;
    }();
    return t;
}

} // namespace

QString richViewText(const QString& key, const QString& lang)
{
    // value() gives a null pointer for a key that is not in the hash.
    const Text* t = table().value(key);
    if (!t)
        return key;
    // Only exactly "ru" selects Russian. Any other value, including "RU" or an empty string, gives
    // English.
    return QString::fromUtf8(lang == QLatin1String("ru") ? t->ru : t->en);
}

QString richViewLabel(const QString& actionName)
{
    const Text* t = table().value(actionName);
    // A known key whose label is empty returns an empty string, not the action name.
    return t ? QString::fromUtf8(t->label) : actionName;
}

} // namespace kestro::rtf
