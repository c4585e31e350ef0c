#pragma once
// One-line edit bound to a field, with an optional edit mask; it can also
// work as a number (NumbersOnly) or currency field (dbCurrency) with prefix,
// suffix, fixed decimals and grouping.

#include "controls/ControlProperties.h"
#include "controls/DbControl.h"
#include "controls/EditMask.h"

#include <QLineEdit>

#include <optional>

class TdbEdit : public QLineEdit, public kestro::DbControl {
    Q_OBJECT
    KESTRO_CONTROL_PROPERTIES
    KESTRO_FONT_PROPERTIES
    KESTRO_TAB_PROPERTIES
    KESTRO_COLOR_PROPERTY
    KESTRO_BEVEL_PROPERTIES
    KESTRO_BORDER_PROPERTY
    KESTRO_ROLE_INPUT
    KESTRO_DBON(Change) KESTRO_DBON(Click) KESTRO_DBON(DoubleClick) KESTRO_DBON(Enter)
    KESTRO_DBON(Exit) KESTRO_DBON(KeyDown) KESTRO_DBON(KeyPress) KESTRO_DBON(KeyUp)
    KESTRO_DBON(MouseDown) KESTRO_DBON(MouseEnter) KESTRO_DBON(MouseLeave) KESTRO_DBON(MouseMove)
    KESTRO_DBON(MouseUp) KESTRO_DBON(DropFiles)
    Q_PROPERTY(QString Text READ Text WRITE setText)
    Q_PROPERTY(QString EditMask READ EditMask WRITE setEditMask)
    Q_PROPERTY(bool ReadOnly READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(bool AutoSelect READ AutoSelect WRITE setAutoSelect)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE setAutoSize)
    Q_PROPERTY(ctl::TEditCharCase CharCase READ CharCase WRITE setCharCase)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE setMaxLength)
    Q_PROPERTY(QString PasswordChar READ PasswordChar WRITE setPasswordChar)
    Q_PROPERTY(QString TextHint READ placeholderText WRITE setPlaceholderText)
    Q_PROPERTY(ctl::TAlignment Alignment READ Alignment WRITE setAlignment)
    Q_PROPERTY(bool IsEmpty READ IsEmpty)
    Q_PROPERTY(QString sqlValue READ sqlValue)
    Q_PROPERTY(bool dbCurrency READ dbCurrency WRITE setdbCurrency)
    Q_PROPERTY(int dbAccuracy READ dbAccuracy WRITE setdbAccuracy)
    Q_PROPERTY(QString dbPrefix READ dbPrefix WRITE setdbPrefix)
    Q_PROPERTY(QString dbSuffix READ dbSuffix WRITE setdbSuffix)
    Q_PROPERTY(bool dbThousandSeparator READ dbThousandSeparator WRITE setdbThousandSeparator)
    Q_PROPERTY(QString DecimalSeparator READ DecimalSeparator WRITE setDecimalSeparator)
    Q_PROPERTY(double Value READ Value WRITE setValue)
    KESTRO_DB_TABLE
    KESTRO_DB_FIELD
    KESTRO_STORED(QString, dbFilter, {})
    KESTRO_DB_DEFAULT_VALUE
    KESTRO_STORED(QString, dbIncremSearch, {})
    KESTRO_STORED(bool, NumbersOnly, false)
    KESTRO_STORED(int, dbDefaultFontColor, 0)
    KESTRO_STORED(ctl::TFontStyles, dbDefaultFontStyle, {})
    KESTRO_STORED(int, dbDefaultCursor, 0)

public:
    explicit TdbEdit(QWidget* parent = nullptr);

    // The record the control shows (see DbControl).
    void prepareNewRecord(const kestro::NewRecord&) override;

    // A web address shows as a link (hand cursor, link colour, underlined);
    // any other text brings back exactly the edit's default cursor, colour and style.
    void showAsLink(bool link);
    void clearRecord() override;
    kestro::RequiredValue requiredValue() const override;
    kestro::SqlValue sqlValueFor(kestro::SqlValueMode mode) override;
    kestro::Variant recordValue() const override;
    QString saveColumn(const kestro::RecordSave& save) const override;
    QStringList loadFields() const override;
    void loadColumn(const kestro::RecordRow& row, int i) override;
    QString markerField(const QString& mapTable, bool fieldList) const override;
    void showMarkerValue(const kestro::Variant& value) override;
    kestro::Variant markerValue() override;

    QString Text() const;
    void setText(const QString& v) { QLineEdit::setText(v); }
    QString EditMask() const { return mask_.text(); }
    void setEditMask(const QString& v);
    // The text the edit shows when its mask holds no input.
    QString emptyMaskText() const { return emptyMaskText_; }
    void rememberEmptyMaskText() { emptyMaskText_ = QLineEdit::text(); }

    bool AutoSelect() const { return autoSelect_; }
    void setAutoSelect(bool v) { autoSelect_ = v; }
    bool AutoSize() const { return autoSize_; }
    void setAutoSize(bool v) { autoSize_ = v; }
    ctl::TEditCharCase CharCase() const { return charCase_; }
    void setCharCase(ctl::TEditCharCase v);
    int MaxLength() const { return maxLength_; }
    void setMaxLength(int v);
    QString PasswordChar() const { return passwordChar_; }
    void setPasswordChar(const QString& v);
    ctl::TAlignment Alignment() const { return alignment_; }
    void setAlignment(ctl::TAlignment v);

    bool IsEmpty() const;
    QString sqlValue() const;

    bool dbCurrency() const { return currency_; }
    void setdbCurrency(bool v);
    int dbAccuracy() const { return accuracy_; }
    void setdbAccuracy(int v);
    QString dbPrefix() const { return prefix_; }
    void setdbPrefix(const QString& v);
    QString dbSuffix() const { return suffix_; }
    void setdbSuffix(const QString& v);
    bool dbThousandSeparator() const { return thousands_; }
    void setdbThousandSeparator(bool v);
    QString DecimalSeparator() const { return QString(separator_); }
    void setDecimalSeparator(const QString& v);
    double Value() const;
    void setValue(double v);
    // The number as a whole number (truncated toward zero) for an INTEGER
    // column of the open database; none when the text is no number or the
    // number lies outside the column's range.
    std::optional<qint64> integerValue() const;

    // Rewrites the text as the formatted number (currency mode).
    void Refresh();

    // The paste of the edit (keyboard, menu, scripts).
    void pasteText(const QString& clipboard);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    QString strip(const QString& s, bool sepSeen, bool minusBarred) const;
    QString formatNumber(double v) const;
    bool numberMode() const { return currency_ || NumbersOnly(); }
    // The character a key press delivers (control characters for Ctrl+letter), 0 for none.
    static QChar keyChar(const QKeyEvent* e);
    bool filterKey(QChar c);
    // The text as a number, without the currency formatting.
    QString numberText() const;
    void paste();

    kestro::EditMask mask_;
    QString emptyMaskText_, prefix_, suffix_, passwordChar_;
    bool autoSelect_ = true, autoSize_ = true, currency_ = false, thousands_ = false;
    // The user typed since the edit took the focus.
    bool edited_ = false;
    int accuracy_ = 2, maxLength_ = 0;
    QChar separator_;
    ctl::TEditCharCase charCase_ = ctl::ecNormal;
    ctl::TAlignment alignment_ = ctl::taLeftJustify;
};
