/*
 * Declares a tab widget that keeps its own ordered list of TdbTabSheet pages, hidden ones
 * included, alongside Qt's tabs. Sheets join and leave through addPage and removePage, which
 * TdbTabSheet calls from setPageControl and from its destructor. Caption, visibility and position
 * changes reach the control by the same route. The published tab settings are plain fields, and
 * two of them also drive QTabWidget: Style sets its document mode and MultiLine its scroll
 * buttons.
 */
#pragma once

#include "controls/ControlProperties.h"
#include "controls/DbControl.h"

#include <QTabWidget>

class TdbTabSheet;

class TdbPageControl : public QTabWidget, public kestro::DbControl {
    Q_OBJECT
    KESTRO_CONTROL_PROPERTIES
    KESTRO_FONT_PROPERTIES
    KESTRO_TAB_PROPERTIES
    KESTRO_ROLE_STD
    KESTRO_DBON(Change) KESTRO_DBON(Changing) KESTRO_DBON(Enter) KESTRO_DBON(Exit)
    KESTRO_DBON(MouseDown) KESTRO_DBON(MouseEnter) KESTRO_DBON(MouseLeave) KESTRO_DBON(MouseMove)
    KESTRO_DBON(MouseUp) KESTRO_DBON(Resize) KESTRO_DBON(DropFiles)
    Q_PROPERTY(ctl::TTabStyle Style READ Style WRITE setStyle)
    Q_PROPERTY(ctl::TTabPosition TabPosition READ TabPosition WRITE setTabPosition)
    Q_PROPERTY(bool HotTrack READ HotTrack WRITE setHotTrack)
    Q_PROPERTY(bool MultiLine READ MultiLine WRITE setMultiLine)
    Q_PROPERTY(bool RaggedRight READ RaggedRight WRITE setRaggedRight)
    Q_PROPERTY(bool ScrollOpposite READ ScrollOpposite WRITE setScrollOpposite)
    Q_PROPERTY(int ActivePageIndex READ ActivePageIndex WRITE setActivePageIndex)
    Q_PROPERTY(int PageCount READ PageCount)
    KESTRO_STORED(int, dbTabIndex, 0)

public:
    explicit TdbPageControl(QWidget* parent = nullptr);
    ~TdbPageControl() override;

    ctl::TTabStyle Style() const { return style_; }
    // Only tsTabs keeps Qt's framed look; every other style turns document mode on.
    void setStyle(ctl::TTabStyle v) { style_ = v; setDocumentMode(v != ctl::tsTabs); }
    ctl::TTabPosition TabPosition() const { return position_; }
    void setTabPosition(ctl::TTabPosition v);
    bool HotTrack() const { return hotTrack_; }
    // HotTrack, RaggedRight and ScrollOpposite only store their flag in this header.
    void setHotTrack(bool v) { hotTrack_ = v; }
    bool MultiLine() const { return multiLine_; }
    // Multi-line turns the scroll buttons off, and single-line turns them back on.
    void setMultiLine(bool v) { multiLine_ = v; setUsesScrollButtons(!v); }
    bool RaggedRight() const { return raggedRight_; }
    void setRaggedRight(bool v) { raggedRight_ = v; }
    bool ScrollOpposite() const { return scrollOpposite_; }
    void setScrollOpposite(bool v) { scrollOpposite_ = v; }
    // Read straight from Qt, so it is -1 while the widget has no tab.
    int ActivePageIndex() const { return currentIndex(); }
    // The script's write asks OnChanging like a click does.
    void setActivePageIndex(int v);
    // Counts the list, so hidden pages count too.
    int PageCount() const { return pages_.size(); }

    // Pages in their order, hidden tabs included.
    const QList<TdbTabSheet*>& pages() const { return pages_; }
    void addPage(TdbTabSheet* sheet);
    void removePage(TdbTabSheet* sheet);
    void movePage(TdbTabSheet* sheet, int index);
    void setPageVisible(TdbTabSheet* sheet, bool visible);
    void setPageCaption(TdbTabSheet* sheet, const QString& caption);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool allowChange(int target);
    int nextEnabledTab(int step, bool wrap) const;
    void rebuildTabs();
    // Not owning; a sheet's destructor calls removePage, so destroyed sheets leave the list.
    QList<TdbTabSheet*> pages_;
    ctl::TTabStyle style_ = ctl::tsTabs;
    ctl::TTabPosition position_ = ctl::tpTop;
    bool hotTrack_ = false, multiLine_ = false, raggedRight_ = false, scrollOpposite_ = false;
    bool rebuilding_ = false;
};
