#pragma once
// Property declarations shared by the control classes. moc expands these, so
// a class publishes the common properties with one line; the accessors live
// once in DbControl.

#define KESTRO_CONTROL_PROPERTIES \
    Q_PROPERTY(QString Name READ Name WRITE setName) \
    Q_PROPERTY(int Left READ Left WRITE setLeft) \
    Q_PROPERTY(int Top READ Top WRITE setTop) \
    Q_PROPERTY(int Width READ Width WRITE setWidth) \
    Q_PROPERTY(int Height READ Height WRITE setHeight) \
    Q_PROPERTY(bool Enabled READ Enabled WRITE writeEnabled) \
    Q_PROPERTY(bool Visible READ Visible WRITE writeVisible) \
    Q_PROPERTY(QString Hint READ Hint WRITE setHint) \
    Q_PROPERTY(bool ShowHint READ ShowHint WRITE setShowHint) \
    Q_PROPERTY(int Cursor READ Cursor WRITE writeCursor) \
    Q_PROPERTY(ctl::TBiDiMode BiDiMode READ BiDiMode WRITE setBiDiMode) \
    Q_PROPERTY(ctl::TAnchors Anchors READ Anchors WRITE setAnchors) \
    Q_PROPERTY(int MaxHeight READ MaxHeight WRITE setMaxHeight) \
    Q_PROPERTY(int MinHeight READ MinHeight WRITE setMinHeight) \
    Q_PROPERTY(int MaxWidth READ MaxWidth WRITE setMaxWidth) \
    Q_PROPERTY(int MinWidth READ MinWidth WRITE setMinWidth) \
    Q_PROPERTY(int Tag READ Tag WRITE setTag) \
    Q_PROPERTY(int TabOrder READ TabOrder WRITE writeTabOrder) \
    Q_PROPERTY(QString TagString READ TagString WRITE setTagString)

// The place and size of a control that is no data control (the grid, tree
// and chart scripts make), published under the project's names.
#define KESTRO_WIDGET_GEOMETRY \
    Q_PROPERTY(int Left READ Left WRITE setLeft) \
    Q_PROPERTY(int Top READ Top WRITE setTop) \
    Q_PROPERTY(int Width READ Width WRITE setWidth) \
    Q_PROPERTY(int Height READ Height WRITE setHeight) \
public: \
    int Left() const { return x(); } \
    void setLeft(int v) { move(v, y()); } \
    int Top() const { return y(); } \
    void setTop(int v) { move(x(), v); } \
    int Width() const { return width(); } \
    void setWidth(int v) { resize(v, height()); } \
    int Height() const { return height(); } \
    void setHeight(int v) { resize(width(), v); } \
private:

#define KESTRO_FONT_PROPERTIES \
    Q_PROPERTY(QString FontName READ FontName WRITE setFontName) \
    Q_PROPERTY(int FontColor READ FontColor WRITE setFontColor) \
    Q_PROPERTY(int FontHeight READ FontHeight WRITE setFontHeight) \
    Q_PROPERTY(int FontSize READ FontSize WRITE setFontSize) \
    Q_PROPERTY(ctl::TFontStyles FontStyle READ FontStyle WRITE setFontStyle)

#define KESTRO_TAB_PROPERTIES \
    Q_PROPERTY(bool TabStop READ TabStop WRITE setTabStop)

#define KESTRO_BEVEL_PROPERTIES \
    Q_PROPERTY(ctl::TBevelCut BevelInner READ BevelInner WRITE setBevelInner) \
    Q_PROPERTY(ctl::TBevelCut BevelOuter READ BevelOuter WRITE setBevelOuter) \
    Q_PROPERTY(ctl::TBevelKind BevelKind READ BevelKind WRITE setBevelKind)
#define KESTRO_BORDER_PROPERTY Q_PROPERTY(ctl::TBorderStyle BorderStyle READ BorderStyle WRITE setBorderStyle)

#define KESTRO_COLOR_PROPERTY Q_PROPERTY(int Color READ Color WRITE setColor)

// The role behaviour a class publishes; the class answers roleKind() by it.
#define KESTRO_ROLE_KIND(K) \
public: \
    kestro::RoleKind roleKind() const override { return kestro::RoleKind::K; } \
private:
#define KESTRO_ROLE_BTN \
    Q_PROPERTY(ctl::TRoleBtnBehavior RoleBtnBehavior READ RoleBtnBehavior WRITE setRoleBtnBehavior) \
    Q_PROPERTY(QString RoleMessage READ RoleMessage WRITE setRoleMessage) \
    KESTRO_ROLE_KIND(Button)
#define KESTRO_ROLE_INPUT \
    Q_PROPERTY(ctl::TRoleInputBehavior RoleInputBehavior READ RoleInputBehavior WRITE setRoleInputBehavior) \
    KESTRO_ROLE_KIND(Input)
#define KESTRO_ROLE_STD \
    Q_PROPERTY(ctl::TRoleStdBehavior RoleStdBehavior READ RoleStdBehavior WRITE setRoleStdBehavior) \
    KESTRO_ROLE_KIND(Std)

#define KESTRO_DBON(N) Q_PROPERTY(QString dbOn##N READ dbOn##N WRITE setDbOn##N)

// Plain stored values: a member, a reader and a writer.
#define KESTRO_STORED(T, N, Init) \
    Q_PROPERTY(T N READ N WRITE set##N) \
public: \
    T N() const { return m_##N; } \
    void set##N(const T& v) { m_##N = v; } \
private: \
    T m_##N = Init; \
public:

// The field binding; the values live once in DbControl.
#define KESTRO_DB_TABLE Q_PROPERTY(QString dbTable READ dbTable WRITE setdbTable)
#define KESTRO_DB_FIELD Q_PROPERTY(QString dbField READ dbField WRITE setdbField)
#define KESTRO_DB_DEFAULT_VALUE Q_PROPERTY(QString dbDefaultValue READ dbDefaultValue WRITE setdbDefaultValue)
