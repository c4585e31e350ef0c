#pragma once
// Reader of one control element: creates the control and reads the kind's
// own attributes in the order the project format fixes (setters have side
// effects, so the order matters).

#include "loader/ControlKinds.h"
#include "loader/LoadContext.h"

#include <initializer_list>

namespace kestro::loader {

class KindReader : public ElementReader {
public:
    // `nameText`: the element's Name as text (empty when it has none).
    KindReader(LoadContext& ctx, QWidget* container, pugi::xml_node node, QString path, const KindInfo& info,
               QString nameText);

    LoadContext& ctx;
    QWidget* container;
    const KindInfo& info;
    QWidget* control = nullptr;

    // Creates the control inside the container.
    void create();
    // `Name` -> the component name.
    void name();
    // Left, Top, Width, Height: integers, default 0, in the order given.
    void placement(std::initializer_list<const char*> attrs);
    // dbAnchors: only a four-character text changes the anchors.
    void anchors();
    // Roles, then the kind's role behaviour attribute.
    void roles(const char* behaviorAttr, const EnumConverter& conv);
    // The procedure names the wiring table lists for the control's class,
    // each stored as text in its dbOn property.
    void procedures();
    // Points the control's events at the main window's handlers.
    void wire();
    // Grid sizes scaled to the screen right after they are set.
    void setScaledSize(const char* attr, int def, const char* prop);
    // The role data filter list of combo boxes and grids.
    void roleDataFilter();

private:
    QString nameText_;
};

// The kind blocks (KindAttributes.cpp, GridKindAttributes.cpp).
void readButton(KindReader& k);
void readEdit(KindReader& k);
void readEditCount(KindReader& k);
void readMemo(KindReader& k);
void readCheckBox(KindReader& k);
void readDateTimePicker(KindReader& k);
void readMonthCalendar(KindReader& k);
void readComboBox(KindReader& k);
void readLabel(KindReader& k);
void readPanel(KindReader& k);
void readGroupBox(KindReader& k);
void readPageControl(KindReader& k);
void readTabSheet(KindReader& k);
void readGrid(KindReader& k);
void readTreeView(KindReader& k);
void readRichEdit(KindReader& k);
void readImage(KindReader& k);
void readImageDataBase(KindReader& k);
void readFileToDatabase(KindReader& k);
void readMap(KindReader& k);

// Rounds x to the nearest integer, a half to the even neighbour.
int roundHalfEven(double x);

} // namespace kestro::loader
