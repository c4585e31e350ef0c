#pragma once
// The frame's style sheet as scripts see it (TRVStyle, whose TextStyles are a
// TFontInfos of TFontInfo items) and its print component (TRVPrint, margins
// in millimetres as a TRVUnitsRect). Each is a view on the frame's tables,
// so what a script changes here the frame uses.

#include <QObject>
#include <QString>

class TframeRichView;
class TFontInfos;

class TFontInfo : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Size READ size WRITE setSize)
    Q_PROPERTY(QString FontName READ fontName WRITE setFontName)
    Q_PROPERTY(int Color READ color WRITE setColor)
    Q_PROPERTY(int Style READ style WRITE setStyle)
public:
    TFontInfo(TframeRichView* frame, int index, QObject* parent);
    int index() const { return index_; }
    int size() const;
    void setSize(int points);
    QString fontName() const;
    void setFontName(const QString& name);
    int color() const;       // 0x00BBGGRR
    void setColor(int color);
    int style() const;       // 1 bold, 2 italic, 4 underline, 8 strike-out
    void setStyle(int bits);

private:
    TframeRichView* frame_;
    int index_;
};

class TFontInfos : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Count READ count)
public:
    TFontInfos(TframeRichView* frame, QObject* parent);
    int count() const;
    // The item of a style number, made on first use; null outside the table.
    TFontInfo* item(int index);

private:
    TframeRichView* frame_;
    QList<TFontInfo*> items_;
};

class TRVStyle : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* TextStyles READ textStyles)
public:
    TRVStyle(TframeRichView* frame, QObject* parent);
    TFontInfos* textStyleTable() const { return textStyles_; }
    QObject* textStyles() const { return textStyles_; }

private:
    TFontInfos* textStyles_;
};

class TRVUnitsRect : public QObject {
    Q_OBJECT
    Q_PROPERTY(double Left MEMBER left)
    Q_PROPERTY(double Top MEMBER top)
    Q_PROPERTY(double Right MEMBER right)
    Q_PROPERTY(double Bottom MEMBER bottom)
public:
    explicit TRVUnitsRect(QObject* parent) : QObject(parent) {}
    double left = 20, top = 20, right = 20, bottom = 20; // mm
};

// Print and preview lay the document out inside these margins.
class TRVPrint : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* Margins READ margins)
    Q_PROPERTY(QString Title MEMBER title)
public:
    explicit TRVPrint(QObject* parent);
    TRVUnitsRect* marginsRect() const { return margins_; }
    QObject* margins() const { return margins_; }
    QString title;

private:
    TRVUnitsRect* margins_;
};
