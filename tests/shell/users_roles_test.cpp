// Role rules on a fixture form, and the button's role check meeting the
// logged-in user.

#include "UsersFixture.h"

#include "controls/TAForm.h"
#include "controls/TdbButton.h"
#include "controls/TdbComboBox.h"
#include "controls/TdbEdit.h"
#include "controls/TdbEditCount.h"
#include "controls/TdbLabel.h"
#include "controls/TdbMemo.h"
#include "controls/TdbPageControl.h"
#include "controls/TdbRichEdit.h"
#include "controls/grid/TdbStringGridEx.h"
#include "controls/TdbTabSheet.h"
#include "controls/tree/TdbTreeView.h"
#include "database/Lang.h"
#include "shell/actions/Actions.h"

#include <QToolBar>

using namespace kestro;
using namespace kestro::test;

namespace {

// Every control is parented to the one TAForm, so a single ApplyRolesForms call reaches them all
// and the form deletes them.
struct RoleForm {
    TAForm form;
    template <class T>
    T* add(const char* name, const QStringList& roles)
    {
        auto* w = new T(&form);
        w->setObjectName(QString::fromLatin1(name));
        w->setRoles(roles);
        return w;
    }
};

struct State {
    bool enabled, visible, readOnly;
};

// isHidden is read instead of isVisible so the result reflects only the widget's own hiding, not
// its parents'; a widget without a ReadOnly property reads false, because an invalid QVariant
// converts to false.
State stateOf(QWidget* w)
{
    return {w->isEnabled(), !w->isHidden(), w->property("ReadOnly").toBool()};
}

} // namespace

// The clerk holds only Clerk, so controls with an empty list or a list naming Clerk stay free.
// Each control listing only Manager is restricted as its behaviour picks: the default button
// behaviour disables, rbbHide hides, and rbbShowMessage leaves the button enabled and visible.
// Input controls become read-only or hidden, and the label with no behaviour set ends disabled.
TEST(UsersRoles, ControlsAreRestrictedByTheirBehaviour)
{
    UsersDb u(false);
    const int clerk = u.addRole("Clerk");
    // The role is given as the id that addRole returned, in text form.
    u.insertUser("carl", SaltedPasswordHash("c"), "0", "1", QString::number(clerk));
    TUser& user = TUser::current();
    // Login must succeed here because ApplyRolesForms below reads the user logged in at that
    // moment.
    ASSERT_TRUE(user.Login(QStringLiteral("carl"), "c", nullptr));

    RoleForm f;
    const QStringList managers{"Manager"};
    auto* open = f.add<TdbButton>("open", {});
    auto* mine = f.add<TdbButton>("mine", {"Manager", "CLERK"}); // case does not matter
    auto* bDisabled = f.add<TdbButton>("bDisabled", managers);
    auto* bHidden = f.add<TdbButton>("bHidden", managers);
    bHidden->setRoleBtnBehavior(ctl::rbbHide);
    auto* bMessage = f.add<TdbButton>("bMessage", managers);
    bMessage->setRoleBtnBehavior(ctl::rbbShowMessage);
    auto* edit = f.add<TdbEdit>("edit", managers);
    edit->setRoleInputBehavior(ctl::ribReadOnly);
    auto* memo = f.add<TdbMemo>("memo", managers);
    memo->setRoleInputBehavior(ctl::ribHide);
    auto* counter = f.add<TdbEditCount>("counter", managers);
    counter->setRoleInputBehavior(ctl::ribReadOnly);
    auto* label = f.add<TdbLabel>("label", managers);
    auto* grid = f.add<TdbStringGridEx>("grid", {});
    auto* tree = f.add<TdbTreeView>("tree", managers);
    tree->setRoleStdBehavior(ctl::rsbHide);
    auto* pages = f.add<TdbPageControl>("pages", {});
    // The sheet is made by hand because it must belong to the page control rather than to the
    // form.
    auto* sheet = new TdbTabSheet(pages);
    sheet->setObjectName("sheet");
    sheet->setRoles(managers);
    sheet->setRoleStdBehavior(ctl::rsbHide);
    pages->addPage(sheet);
    auto* rich = f.add<TdbRichEdit>("rich", managers);
    rich->setRoleInputBehavior(ctl::ribReadOnly);
    f.form.show();

    // The state is read right after this call, with no event loop run in between.
    user.ApplyRolesForms();

    struct Expect {
        QWidget* w;
        State state;
    };
    // The sheet is left out of this table; its restriction is checked through TabVisible instead.
    const Expect expected[] = {
        {open, {true, true, false}},     {mine, {true, true, false}},    {bDisabled, {false, true, false}},
        {bHidden, {true, false, false}}, {bMessage, {true, true, false}}, {edit, {true, true, true}},
        {memo, {true, false, false}},    {counter, {true, true, true}},  {label, {false, true, false}},
        {grid, {true, true, false}},     {tree, {true, false, false}},   {rich, {true, true, true}},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.w->objectName().toStdString());
        const State s = stateOf(e.w);
        EXPECT_EQ(s.enabled, e.state.enabled);
        EXPECT_EQ(s.visible, e.state.visible);
        EXPECT_EQ(s.readOnly, e.state.readOnly);
    }
    // A tab sheet loses its tab rather than being hidden.
    EXPECT_FALSE(sheet->TabVisible());
    // Only toolbars found under these names are checked; each one found inside the read-only rich
    // edit must be disabled.
    for (const char* bar : {"tbToolBar1", "tbToolBar2", "tbToolBar3"})
        if (auto* w = rich->findChild<QWidget*>(bar))
            EXPECT_FALSE(w->isEnabled()) << bar;

    // Logout releases nothing.
    EXPECT_TRUE(user.Logout());
    // Logout does not reapply roles, so a control restricted earlier stays disabled.
    EXPECT_FALSE(bDisabled->isEnabled());
}

// A user inserted with no role matches no list: any non-empty list restricts the button, while an
// empty list leaves it free.
TEST(UsersRoles, AUserWithoutRoleIsRestrictedByEveryList)
{
    UsersDb u(false);
    u.insertUser("nobody", SaltedPasswordHash("n"));
    ASSERT_TRUE(TUser::current().Login(QStringLiteral("nobody"), "n", nullptr));
    RoleForm f;
    auto* b = f.add<TdbButton>("b", {"Manager"});
    auto* free = f.add<TdbButton>("free", {});
    f.form.show();
    TUser::current().ApplyRolesForms();
    EXPECT_FALSE(b->isEnabled());
    EXPECT_TRUE(free->isEnabled());
}

// One button meets two logins in turn: the clerk lacks Manager and gets one box with the
// AccessDenied caption and the role message, while root, inserted with "1" where the clerk has
// "0", gets no box.
TEST(UsersRoles, ADeniedButtonShowsItsRoleMessage)
{
    UsersDb u(false);
    const int clerk = u.addRole("Clerk");
    u.insertUser("carl", SaltedPasswordHash("c"), "0", "1", QString::number(clerk));
    u.insertUser("root", SaltedPasswordHash("r"), "1", "1");
    TUser& user = TUser::current();
    user.setEnabled(true);
    RoleForm f;
    auto* b = f.add<TdbButton>("b", {"Manager"});
    b->setRoleBtnBehavior(ctl::rbbShowMessage);
    b->setRoleMessage("Managers only");
    b->setdbActionType(ctl::adbNone);
    int clicks = 0;
    QObject::connect(b, &QPushButton::clicked, [&] { ++clicks; });

    struct Case {
        const char* who;
        const char* password;
        int boxes;
    };
    // Each round logs in again on the same TUser object, so the click meets whoever is logged in
    // now.
    for (const Case c : {Case{"carl", "c", 1}, Case{"root", "r", 0}}) {
        SCOPED_TRACE(c.who);
        ASSERT_TRUE(user.Login(QString::fromLatin1(c.who), c.password, nullptr));
        // The log is created after Login and lives only for this round, so boxes() holds only what
        // this click showed.
        BoxLog log;
        OnButtonClick(b);
        const auto boxes = log.boxes();
        ASSERT_EQ(boxes.size(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(boxes[0].value("caption").toString(), Lang.AccessDenied);
            EXPECT_EQ(boxes[0].value("text").toString(), "Managers only");
        }
    }
}

// The filter entry is keyed by the role name Clerk: the clerk's list loses the Manager row, while
// root, who also has Clerk but was inserted with "1", sees both rows.
TEST(UsersRoles, RoleDataFiltersFollowTheLoggedInUser)
{
    UsersDb u(false);
    const int clerk = u.addRole("Clerk");
    u.addRole("Manager");
    u.insertUser("carl", SaltedPasswordHash("c"), "0", "1", QString::number(clerk));
    u.insertUser("root", SaltedPasswordHash("r"), "1", "1", QString::number(clerk));
    TUser& user = TUser::current();
    user.setEnabled(true);
    TdbComboBox combo;
    combo.setdbForeignKey("_role");
    combo.setdbField("name");
    combo.setslRoleDataFilter({"Clerk=name<>'Manager'"});
    struct Case {
        const char* who;
        const char* password;
        bool managerListed;
    };
    for (const Case c : {Case{"carl", "c", false}, Case{"root", "r", true}}) {
        SCOPED_TRACE(c.who);
        ASSERT_TRUE(user.Login(QString::fromLatin1(c.who), c.password, nullptr));
        // The list is reloaded after each login, because the filter in effect depends on the user
        // logged in when the list loads.
        combo.dbUpdate();
        EXPECT_GE(combo.findText("Clerk"), 0);
        EXPECT_EQ(combo.findText("Manager") >= 0, c.managerListed);
    }
}
